"""Every place in the sources that opens a file for writing, found by what the
code says (C and C++ opens, streams, temporary files, renames; Python's and
Ruby's opens), is either the whole-file replacement itself, a writer that goes
through it, or one of the few listed here with the reason it writes otherwise.
A new writer fails this test until it uses utils/streams/file_replace.h or is
added below with its reason."""

import os
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[3]
FOLDERS = ("bench", "bindings", "core", "examples", "frontend", "plugins", "python", "scenemodel", "slave",
           "standins", "utils")
SUFFIXES = {".c", ".cc", ".cpp", ".h", ".py", ".rb"}

# What opens (or creates, or renames onto) a file for writing.
OPENS = re.compile(
    r"""\bfopen\s*\([^;]*"[wa]|\bfdopen\s*\([^;]*"[wa]|\bfreopen\s*\(|(?<!i)\bofstream\b|\bstd::fstream\b"""
    r"""|\bO_(?:WRONLY|RDWR|CREAT)\b|\bcreat\s*\(|\bmk[os]?s?temps?\s*\(|\bopenFile\s*\(|GENERIC_WRITE"""
    r"""|\brename(?:at2?)?\s*\(|(?<![\w.>*])link\s*\((?!\s*\))|\bshm_open\s*\(|\bsem_open\s*\([^;]*O_CREAT"""
    r"""|\bopen\s*\([^,)]*,\s*(?:mode\s*=\s*)?["'][rbt]*[wax+][rwabxt+]*["']|\.write_(?:text|bytes)\s*\("""
    r"""|\b(?:File|IO)\.write\b""")

# file: (what the line holds, why it may write otherwise). The helper's own
# file and the declarations of the stream class are the primitives.
PRIMITIVES = {
    "utils/streams/file_replace.cpp": ("", "the whole-file replacement itself"),
    "utils/streams/file_stream.cpp": ("", "the file stream class; its writing users are listed"),
    "utils/streams/file_stream.h": ("", "the file stream class's declarations"),
}
LISTED = [
    ("plugins/geometry/base/meshvoxel/mesh_interface.cpp", "openFile(file.temporaryPath()",
     "writes the mesh file into a FileReplacement's temporary (the writer seeks back to its index)"),
    ("frontend/dr/xml_dr_slave.cpp", "O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW",
     "the slave's received archive, in its own private job folder, never through a link"),
    ("frontend/dr/xml_dr_slave.cpp", "GENERIC_WRITE", "the stream of that received archive"),
    ("scenemodel/paths/copy_to_new_file.cpp", "mkostemp", "a copy to the first free name: it never replaces a file"),
    ("scenemodel/paths/copy_to_new_file.cpp", "::link(temp", "the copy's name taken without replacing"),
    ("scenemodel/paths/copy_to_new_file.cpp", "renameat2", "the same, on a file system without hard links"),
    ("plugins/rtengine/RTEngine/image/shared_memory.cpp", "O_RDWR | O_CREAT",
     "shared memory between the engine and its window, not a file"),
    ("plugins/rtengine/RTEngine/image/shared_memory.cpp", "shm_open", "the same shared memory"),
    ("plugins/rtengine/RTEngine/image/shared_memory.cpp", "sem_open", "its semaphore"),
    ("core/src/imageio/oiio_codec.cpp", "mkstemps",
     "the encoder's private scratch file, read back into memory and removed (the image goes through a replacement)"),
    ("bench/compare/compare_export.cpp", 'fopen(path.c_str(), "wb")', "a benchmark's own scratch scene"),
    ("bench/compare/compare_export.cpp", 'fopen(path.c_str(), "w")', "a benchmark's own scratch scene"),
    ("bench/compare/pov_scene.py", 'open(path, "w")', "a benchmark's own scratch scene"),
    ("examples/gallery/make_knot_mesh.py", 'open("knot.lmmesh", "wb")',
     "the gallery's mesh file, written into the checkout by the one who changes it"),
    ("bench/compare/compare_export.cpp", 'fopen((out + "/room.json").c_str(), "w")', "a benchmark's own scratch scene"),
    ("bench/compare/cycles_room.py", 'open(path, "wb")', "a benchmark's own scratch image"),
    ("bench/render_bench.cpp", 'fopen(path.c_str(), "wb")', "a benchmark's own scratch image"),
]
# Writers of users' files: each goes through the replacement.
THROUGH_REPLACEMENT = [
    "core/src/scene/scene_xml_writer.cpp",
    "core/src/scene/library_listing.cpp",
    "core/src/imageio/image_write.cpp",
    "plugins/geometry/base/meshvoxel/mesh_interface.cpp",
    "scenemodel/files/kelmat_file.cpp",
    "scenemodel/settings/kel_opt_file.cpp",
    "scenemodel/archive/quick_archive.cpp",
    "frontend/dr/dr_pack_file.cpp",
    "frontend/dr/xml_dr_scene.cpp",
]


def sources():
    for folder in FOLDERS:
        for dirpath, dirnames, filenames in os.walk(ROOT / folder):
            dirnames[:] = [d for d in dirnames if d != "__pycache__"]
            for name in filenames:
                path = pathlib.Path(dirpath) / name
                if path.suffix in SUFFIXES:
                    yield path.relative_to(ROOT).as_posix(), path


def code_of(line, suffix):
    """The line without its comment (a rough cut: enough for these patterns)."""
    marker = "#" if suffix in (".py", ".rb") else "//"
    at = line.find(marker)
    return line if at < 0 else line[:at]


def writing_places():
    for rel, path in sources():
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            code = code_of(line, path.suffix)
            if OPENS.search(code):
                yield rel, number, code.strip()


def test_every_place_that_opens_a_file_for_writing_is_known():
    unknown, used = [], set()
    for rel, number, code in writing_places():
        if rel in PRIMITIVES:
            continue
        match = [i for i, (f, text, _) in enumerate(LISTED) if f == rel and text in code]
        if match:
            used.update(match)
        else:
            unknown.append("%s:%d: %s" % (rel, number, code))
    assert unknown == [], "writers that do not go through utils/streams/file_replace.h:\n" + "\n".join(unknown)
    stale = [LISTED[i][:2] for i in range(len(LISTED)) if i not in used]
    assert stale == [], "listed writers no longer in the code: %s" % stale


def test_the_writers_of_users_files_go_through_the_replacement():
    missing = [rel for rel in THROUGH_REPLACEMENT
               if not re.search(r"\b(FileReplacement|replaceFileContents)\b", (ROOT / rel).read_text())]
    assert missing == []


def test_the_scan_finds_each_kind_of_opening():
    cases = [
        'FILE *f = fopen(path, "w");',
        'FILE *f = std::fopen(p.c_str(), "ab");',
        "std::ofstream out(path);",
        "int fd = ::open(p, O_WRONLY | O_CREAT, 0644);",
        "int fd = mkstemp(name);",
        "std::rename(a, b);",
        "stream->openFile(path, 0);",
        'with open(path, "wb") as f:',
        "pathlib.Path(p).write_text(s)",
        'File.write(path, text)',
        'File.open(path, "w") { |f| f << text }',
        "if (::link(temp.c_str(), target.c_str()) == 0)",
    ]
    assert [c for c in cases if not OPENS.search(c)] == []
    readers = ['FILE *f = fopen(path, "rb");', "std::ifstream in(path);", 'with open(path) as f:',
               "int fd = ::open(p, O_RDONLY);", 'open("/proc/loadavg")', "scene.objects.link(obj)",
               "DistributedLink *link() const"]
    assert [c for c in readers if OPENS.search(c)] == []
