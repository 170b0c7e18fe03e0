"""The primitive, infinite-plane and particle libraries: the plane and sphere
export their descriptor and the front end's environment operation, the
infinite plane and the particle system their descriptor alone; the plane,
sphere and infinite plane allocate with the C++ runtime (no operator new of
their own), the static mesh and particle libraries carry the plug-in
allocator."""
import os
import subprocess


def defines_operator_new(path):
    out = subprocess.run(["nm", "-C", path], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.split(None, 2)
        if len(fields) == 3 and fields[1] != "U" and fields[2].startswith("operator new(unsigned long)"):
            return True
    return False


def test_proxies_use_the_standard_allocator():
    folder = os.environ["LUMO_PLUGIN_DIR"]
    assert defines_operator_new(os.path.join(folder, "lumo_GeomStaticMesh.so"))
    for name in ("GeomPlane", "GeomSphere"):
        assert not defines_operator_new(os.path.join(folder, "lumo_%s.so" % name)), name


def defined_dynamic_functions(path):
    out = subprocess.run(["nm", "-D", "-C", "--defined-only", path], capture_output=True, text=True,
                         check=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split(None, 2)
        if len(fields) == 3 and fields[1] in ("T", "W"):
            names.add(fields[2].split("(")[0])
    return names


def test_proxies_export_their_contract():
    folder = os.environ["LUMO_PLUGIN_DIR"]
    for name in ("GeomPlane", "GeomSphere"):
        assert defined_dynamic_functions(os.path.join(folder, "lumo_%s.so" % name)) == {
            "getLibDesc", "TmkLumoCore::KelSequenceDataEnvironment::computeEnvironment"}, name


def test_particle_and_infinite_plane_libraries_export_only_their_descriptor():
    folder = os.environ["LUMO_PLUGIN_DIR"]
    for name in ("GeomParticleInstance", "GeomInfinitePlane"):
        assert defined_dynamic_functions(os.path.join(folder, "lumo_%s.so" % name)) == {"getLibDesc"}, name


def test_infinite_plane_uses_the_standard_allocator_and_particles_the_plugin_one():
    folder = os.environ["LUMO_PLUGIN_DIR"]
    assert not defines_operator_new(os.path.join(folder, "lumo_GeomInfinitePlane.so"))
    assert defines_operator_new(os.path.join(folder, "lumo_GeomParticleInstance.so"))
