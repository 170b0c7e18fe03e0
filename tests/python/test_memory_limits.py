"""Hostile input under an address-space limit, each case in a child process:
the render server survives 32 maximum-size frame headers and a 100000 x
100000 scene ends as failed with a message and the finished callback, both
under 1 GiB; the bitmap plug-in refuses a PNG whose tables do not fit with a
message, and an archive dump larger than memory fails to load, both under
256 MiB; a 127-byte PNG whose chunk announces 1.9 GB is refused with a
memory message under 1 GiB, resident under 256 MB. None of them aborts."""

import math
import os
import pathlib
import resource
import struct
import subprocess
import sys
import zlib

HERE = pathlib.Path(__file__).resolve().parent
LIMIT = 1 << 30
# The cases that fill memory up to the limit before they fail pay for every
# byte they fill; a quarter of the limit is still ten times what the programs
# need at start-up.
FILL_LIMIT = 256 << 20


def limited(args, limit_as=LIMIT, **kwargs):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (limit_as, limit_as))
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
    # 1-bit grey in a file of a few KB: the decoded samples and pixels (24
    # bytes a pixel) take some 60 % of the limit, the summed-area table (32
    # more) does not fit beside them.
    side = 8 * int(math.sqrt(0.6 * FILL_LIMIT / 24) / 8)
    raw = b"".join(b"\0" + bytes(side // 8) for _ in range(side))
    ihdr = struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 0)
    path = tmp_path / "large.png"
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw))
                     + chunk(b"IEND", b""))
    out = limited([os.environ["BITMAP_BUFFER_DRIVER"], str(path), "1.0", "2", "0.15"], limit_as=FILL_LIMIT,
                  input="size\n")
    messages = [l for l in out.splitlines() if l.startswith("MSG ")]
    assert len(messages) == 1 and "[BitmapBuffer] Not enough memory for" in messages[0], out
    assert out.splitlines()[-1] == "0 0"


def measured(args, stdin, limit_as=LIMIT):
    """Runs args under the address-space limit: (exit status, output, resident peak in bytes)."""
    to_child, from_parent = os.pipe()
    from_child, to_parent = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.dup2(to_child, 0)
        os.dup2(to_parent, 1)
        resource.setrlimit(resource.RLIMIT_AS, (limit_as, limit_as))
        os.execv(args[0], args)
    os.close(to_child)
    os.close(to_parent)
    os.write(from_parent, stdin.encode())
    os.close(from_parent)
    with os.fdopen(from_child) as f:
        out = f.read()
    _, status, usage = os.wait4(pid, 0)
    return status, out, usage.ru_maxrss * 1024


def test_a_png_chunk_announcing_gigabytes_is_refused_with_a_memory_message(tmp_path):
    # A palette image of 8 x 8 pixels cut at 127 bytes, inside a chunk whose
    # length field says 1.9 GB (more than the limit) or 900 MB (which the
    # limit would let the reader allocate and fill).
    ihdr = chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 3, 0, 0, 0))
    for kind in (b"PLTE", b"zTXt", b"iCCP", b"tEXt", b"prVt"):
        for length in (1900000000, 900000000):
            body = b"x" * 60
            announcing = struct.pack(">I", length) + kind + body
            path = tmp_path / ("%s-%d.png" % (kind.decode(), length))
            path.write_bytes((b"\x89PNG\r\n\x1a\n" + ihdr + announcing)[:127])
            status, out, resident = measured([os.environ["BITMAP_BUFFER_DRIVER"], str(path), "1.0", "0", "0"],
                                             "size\n")
            assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, (kind, length, out)
            messages = [l for l in out.splitlines() if l.startswith("MSG ")]
            assert len(messages) == 1, out
            assert "not enough memory for the image: a chunk asks for more than 8 MB" in messages[0], out
            assert kind.decode() in messages[0], out
            assert out.splitlines()[-1] == "0 0"
            assert resident < FILL_LIMIT, (kind, length, resident)


def test_a_scene_too_large_for_memory_ends_as_failed_with_the_finished_callback():
    out = limited([sys.executable, str(HERE / "render_too_large.py"), os.environ["LUMO_PLUGIN_DIR"]])
    lines = out.splitlines()
    assert "line frame buffer: not enough memory for an image of 100000 x 100000 pixels" in lines, out
    assert lines[-1] == "finished"


def test_an_archive_dump_larger_than_memory_fails_to_load():
    out = limited([os.environ["SCENEMODEL_TEST"], "--gtest_filter=QuickArchive.ADump*"], limit_as=FILL_LIMIT)
    assert "[  PASSED  ] 2 tests" in out and "SKIPPED" not in out, out
