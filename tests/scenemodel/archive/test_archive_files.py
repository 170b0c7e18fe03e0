# Archive dumps read with Python's struct, and the failure paths that need
# process limits: a huge stored length and a file size limit while saving.
import os
import resource
import signal
import struct

import pytest

from conftest import sanitized


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


@pytest.mark.parametrize("content, blocks", [("fresh", 1), ("4097", 2)])
def test_dump_is_count_then_whole_blocks(probe, tmp_path, content, blocks):
    path = tmp_path / "a.dump"
    probe("dump", content, str(path))
    data = path.read_bytes()
    assert len(data) == 4 + 4096 * blocks
    assert struct.unpack_from("<I", data)[0] == blocks
    if content == "4097":
        assert data[4:4 + 4097] == bytes(i & 0x7F for i in range(4097))
        assert data[4 + 4097:] == bytes(4096 - 1)  # the tail of the last block is written too


def test_dumped_values_read_with_struct_and_load_back(probe, tmp_path):
    path = tmp_path / "values.dump"
    probe("dump", "values", str(path))
    data = path.read_bytes()
    count, = struct.unpack_from("<I", data)
    assert count == 2 and len(data) == 4 + 2 * 4096
    body = data[4:]
    i, u, f, d, b, r, g, bl = struct.unpack_from("<iIfd?3f", body)
    assert (i, u, b) == (-123456, 0x40000, True)
    assert f == f32(0.1) and d == 2.5e-300 and (r, g, bl) == (0.25, -1.0, 3.0)
    at = struct.calcsize("<iIfd?3f")
    n, = struct.unpack_from("<I", body, at)
    assert body[at + 4:at + 4 + n] == b"narrow"
    at += 4 + n
    n, = struct.unpack_from("<I", body, at)
    assert body[at + 4:at + 4 + n].decode("utf-8") == "w\u00e9\U0001F600"
    at += 4 + n
    n, = struct.unpack_from("<I", body, at)
    assert body[at + 4:at + 4 + n] == b"\x01\x02\x03"
    at += 4 + n
    assert list(struct.unpack_from("<1100i", body, at)) == list(range(1100))

    written, positions, loaded = probe("values", str(path)).stdout.decode().splitlines()
    assert positions == "2 0 0"
    assert loaded == written
    assert written.endswith(" 604450 0")


@pytest.mark.skipif(sanitized(), reason="the sanitizer reserves more address space than the limit allows")
def test_huge_stored_length_reads_empty_without_allocating(probe):
    gib = 1 << 30

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (gib, gib))

    out = probe("string-bomb", preexec_fn=limit).stdout.decode().strip()
    assert out == "[] [] 1"


def test_save_under_a_file_size_limit_keeps_the_target(probe, tmp_path):
    target = tmp_path / "settings.dump"
    previous = b"previous contents of the target"
    target.write_bytes(previous)

    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (6000, 6000))

    done = probe("dump", "blocks3", str(target), check=False, preexec_fn=limit)
    assert done.returncode == 1
    assert target.read_bytes() == previous
    assert sorted(os.listdir(tmp_path)) == ["settings.dump"]

    probe("dump", "blocks3", str(target))
    assert target.stat().st_size == 4 + 3 * 4096
    assert sorted(os.listdir(tmp_path)) == ["settings.dump"]
