"""The primitive, infinite-plane and particle libraries: the plane and sphere
export their descriptor and the front end's environment operation, the
infinite plane and the particle system their descriptor alone; the plane,
sphere and infinite plane allocate with the C++ runtime (no operator new of
their own), the static mesh and particle libraries carry the plug-in
allocator."""
import functools
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from nm_symbols import symbols  # noqa: E402

LIBRARIES = ("GeomStaticMesh", "GeomPlane", "GeomSphere", "GeomParticleInstance", "GeomInfinitePlane")


def library(name):
    return os.path.join(os.environ["LUMO_PLUGIN_DIR"], "lumo_%s.so" % name)


@functools.lru_cache(maxsize=None)
def listed(*options):
    """The nm listing of each library above, all read by one nm run."""
    return symbols([library(name) for name in LIBRARIES], *options)


def defines_operator_new(path):
    return any(kind != "U" and name.startswith("operator new(unsigned long)") for kind, name in listed()[path])


def test_proxies_use_the_standard_allocator():
    folder = os.environ["LUMO_PLUGIN_DIR"]
    assert defines_operator_new(os.path.join(folder, "lumo_GeomStaticMesh.so"))
    for name in ("GeomPlane", "GeomSphere"):
        assert not defines_operator_new(os.path.join(folder, "lumo_%s.so" % name)), name


def defined_dynamic_functions(path):
    return {name.split("(")[0] for kind, name in listed("-D", "--defined-only")[path] if kind in ("T", "W")}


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
