"""The plug-in manager seen from outside: the id counter file read with
struct, the list_plugins order checked against Python's own listing, and the
exported symbols of every plug-in library."""
import glob
import os
import pathlib
import struct
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from nm_symbols import symbols  # noqa: E402

DRIVER = os.environ["LUMO_PLUGIN_MANAGER_DRIVER"]
LIST_PLUGINS = os.environ["LUMO_LIST_PLUGINS"]
FIXTURES = os.environ["LUMO_FIXTURE_PLUGIN_DIR"]
EXTRA = os.environ["LUMO_FIXTURE_EXTRA_DIR"]
PLUGINS = os.environ["LUMO_PLUGIN_DIR"]


def driver(*args):
    out = subprocess.run([DRIVER, *args], check=True, capture_output=True, text=True)
    return out.stdout.split()


def test_saved_counter_record(tmp_path):
    path = tmp_path / "ids.bin"
    assert driver("save", str(path)) == ["1"]
    data = path.read_bytes()
    assert len(data) == 12
    assert struct.unpack("<IQ", data) == (256, 3)


def test_loading_counter_records(tmp_path):
    cases = [
        (struct.pack("<IQ", 256, 2**40 + 7), ["1", str(2**40 + 7)]),
        (struct.pack("<IQ", 512, 9), ["0", "3"]),    # another version
        (struct.pack("<IH", 256, 9), ["0", "3"]),    # 6 bytes: counter kept
        (b"", ["0", "3"]),
    ]
    for i, (record, expected) in enumerate(cases):
        path = tmp_path / f"ids{i}.bin"
        path.write_bytes(record)
        assert driver("load", str(path)) == expected, record


def exported(*paths):
    """{path: the names of its defined dynamic symbols}, from one nm run."""
    return {path: {name for _, name in listed} for path, listed in symbols(paths, "-D", "--defined-only").items()}


def loadable(paths):
    """Those of the files that are shared objects exporting getLibDesc."""
    def elf(path):
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    shared = [p for p in paths if elf(p)]
    names = exported(*shared) if shared else {}
    return [p for p in paths if p in names and "getLibDesc" in names[p]]


def test_list_plugins_order_follows_sorted_listing():
    files = sorted(os.path.basename(p) for p in glob.glob(os.path.join(FIXTURES, "lumo_*.so")))
    assert files == ["lumo_a.so", "lumo_b.so", "lumo_nodesc.so", "lumo_text.so"]
    libs = [os.path.basename(p) for p in loadable([os.path.join(FIXTURES, f) for f in files])]
    names = {"lumo_a.so": "LibA", "lumo_b.so": "LibB"}
    out = subprocess.run([LIST_PLUGINS, FIXTURES], check=True, capture_output=True, text=True).stdout
    lines = out.splitlines()
    assert lines[0] == f"{len(libs)} plugin(s) loaded successfully"
    listed = [l.split('"')[1] for l in lines if l.startswith("Library ")]
    assert listed == [names[f] for f in reversed(libs)] + ["SystemLib"]
    assert 'Library "SystemLib": System plugins' in lines
    assert "  TypeA1 (id 1001)" in lines and "  TypeB1 (id 2001)" in lines


def test_plugin_libraries_export_only_their_contract():
    allowed = {"getLibDesc"}
    libraries = [os.path.join(d, f) for d in (FIXTURES, EXTRA, PLUGINS) if os.path.isdir(d)
                 for f in os.listdir(d) if f.startswith("lumo_") and f.endswith(".so")]
    # The library without getLibDesc and the text file are not made by add_lumo_plugin.
    libraries = [p for p in libraries if os.path.basename(p) not in ("lumo_nodesc.so", "lumo_text.so")]
    assert len(libraries) >= 6
    for path, names in exported(*libraries).items():
        extra = {s for s in names - allowed
                 if not s.startswith("TmkLumoCore::KelSequenceDataEnvironment::computeEnvironment")}
        assert not extra, (path, extra)
