"""Hostile input under a 1 GiB address-space limit, each case in a child
process: the render server survives 32 maximum-size frame headers, the
bitmap plug-in refuses an oversized PNG with a message, a 100000 x 100000
scene ends as failed with a message and the finished callback, and an archive
dump larger than memory fails to load. None of them aborts."""

import os
import pathlib
import resource
import struct
import subprocess
import sys
import zlib

HERE = pathlib.Path(__file__).resolve().parent
LIMIT = 1 << 30


def limited(args, **kwargs):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))
    # The C library reserves address space for a heap per busy thread; with
    # a few of them, the thirty-odd threads of a server would fill the limit
    # by reservations alone, so the limit would no longer measure what the
    # programs allocate.
    env = dict(os.environ, MALLOC_ARENA_MAX="2")
    run = subprocess.run(args, preexec_fn=limit, capture_output=True, text=True, timeout=120, env=env, **kwargs)
    assert run.returncode == 0, run.stdout[-3000:] + run.stderr[-3000:]
    return run.stdout


def test_the_server_survives_32_maximum_size_headers():
    out = limited([os.environ["TRANSPORT_TEST"],
                   "--gtest_filter=Transport.MaximumSizeHeadersOnEveryConnectionAllocateOnlyWhatArrives"])
    assert "[  PASSED  ] 1 test" in out


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def test_the_bitmap_plugin_refuses_an_oversized_png(tmp_path):
    # 5792 x 5792 pixels of 1-bit grey in a 4 KB file: well over a gigabyte
    # with the summed-area table.
    raw = b"".join(b"\0" + bytes(724) for _ in range(5792))
    ihdr = struct.pack(">IIBBBBB", 5792, 5792, 1, 0, 0, 0, 0)
    path = tmp_path / "large.png"
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw))
                     + chunk(b"IEND", b""))
    out = limited([os.environ["BITMAP_BUFFER_DRIVER"], str(path), "1.0", "2", "0.15"], input="size\n")
    messages = [l for l in out.splitlines() if l.startswith("MSG ")]
    assert len(messages) == 1 and "[BitmapBuffer] Not enough memory for" in messages[0], out
    assert out.splitlines()[-1] == "0 0"


def test_a_scene_too_large_for_memory_ends_as_failed_with_the_finished_callback():
    out = limited([sys.executable, str(HERE / "render_too_large.py"), os.environ["LUMO_PLUGIN_DIR"]])
    lines = out.splitlines()
    assert "line frame buffer: not enough memory for an image of 100000 x 100000 pixels" in lines, out
    assert lines[-1] == "finished"


def test_an_archive_dump_larger_than_memory_fails_to_load():
    out = limited([os.environ["SCENEMODEL_TEST"], "--gtest_filter=QuickArchive.ADump*"])
    assert "[  PASSED  ] 2 tests" in out and "SKIPPED" not in out, out
