"""Mesh files of both writers parsed with struct and zlib, and files written
here read back through the reader."""
import json
import os
import struct
import subprocess
import zlib

import pytest

DRIVER = os.environ["MESH_FILE_DRIVER"]


def checksum(size, count, cid, dep, flags, data):
    total = size + count + cid + dep + flags
    words = len(data) // 4
    total += sum(struct.unpack_from("<%dI" % words, data))
    total += sum(data[words * 4:])
    return total % (1 << 32)


def parse(raw):
    """The header, the frames of the index and every block, checked as read."""
    assert raw[:7] == b"lmmesh\0"
    version, index = struct.unpack_from("<IQ", raw, 7)
    assert version == 4096
    frames, counts, pos = [], [], index
    while pos < len(raw):
        (count,) = struct.unpack_from("<I", raw, pos)
        pos += 4
        counts.append(count)
        if count == 0:
            break
        entries = []
        for _ in range(count):
            offset, *box, flags = struct.unpack_from("<Q6fI", raw, pos)
            pos += 36
            entries.append((offset, box, flags, parse_block(raw, offset)))
        frames.append(entries)
    assert pos == len(raw)
    return index, counts, frames


def parse_block(raw, pos):
    (count,) = struct.unpack_from("<I", raw, pos)
    pos += 4
    heads = [struct.unpack_from("<IIHHI", raw, pos + 16 * i) for i in range(count)]
    pos += 16 * count
    channels = []
    for size, n, cid, dep, flags in heads:
        assert flags & 0x10
        (length,) = struct.unpack_from("<I", raw, pos)
        data = zlib.decompress(raw[pos + 4:pos + 4 + length])
        assert len(data) == size * n
        pos += 4 + length
        channels.append((cid, dep, flags, size, n, data))
    for i, (cid, dep, flags, size, n, data) in enumerate(channels):
        (stored,) = struct.unpack_from("<I", raw, pos + 4 * i)
        assert stored == checksum(size, n, cid, dep, flags, data)
    return channels


def known(frame, i):
    verts = [(i + 10 * frame + k, 2 * k, 3 * k) for k in range(4)]
    return {
        0: struct.pack("<12f", *[c for v in verts for c in v]),
        1: struct.pack("<6i", 0, 1, 2, 0, 2, 3),
        7: struct.pack("<12f", *[c for k in range(4) for c in (0, 0, k)]),
    }


def read_back(path):
    out = subprocess.run([DRIVER, "read", str(path)], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    return json.loads(out.stdout)


def test_one_frame_writer(tmp_path):
    path = tmp_path / "one.lmmesh"
    assert subprocess.run([DRIVER, "write-one", str(path)]).returncode == 0
    raw = path.read_bytes()
    index, counts, frames = parse(raw)
    assert counts == [2]  # no closing zero
    assert frames[0][0][0] == 19
    assert [e[2] for e in frames[0]] == [1, 3]
    for i, (offset, box, flags, channels) in enumerate(frames[0]):
        assert box == [i, 0, 0, i + 3, 6, 9]
        assert {c[0]: c[5] for c in channels} == known(0, i)
        assert [(c[0], c[1], c[2]) for c in channels] == [(0, 1, 0x11), (1, 0, 0x12), (7, 0, 0x11)]
    assert not [p for p in os.listdir(tmp_path) if p != "one.lmmesh"]


def test_multi_frame_writer(tmp_path):
    path = tmp_path / "multi.lmmesh"
    assert subprocess.run([DRIVER, "write-multi", str(path)]).returncode == 0
    index, counts, frames = parse(path.read_bytes())
    assert counts == [2, 2, 0]
    for f in range(2):
        for i in range(2):
            assert {c[0]: c[5] for c in frames[f][i][3]} == known(f, i)
    back = read_back(path)
    assert len(back["frames"]) == 2


def python_file(header, channels, version=4096):
    """A one-voxel file written here: raw (uncompressed) channels in the
    order given, the index behind the block."""
    block = struct.pack("<I", len(channels))
    for cid, size, data in channels:
        block += struct.pack("<IIHHI", size, len(data) // size, cid, 0, 1)
    for cid, size, data in channels:
        block += data
    for cid, size, data in channels:
        block += struct.pack("<I", checksum(size, len(data) // size, cid, 0, 1, data))
    if header == "old":
        head_len = 12
    else:
        head_len = 19
    index = head_len + len(block)
    if header == "old":
        head = b"lumo" + struct.pack("<Q", index)
    elif header == "nozero":
        head = b"lmmeshX" + struct.pack("<IQ", version, index)
    else:
        head = b"lmmesh\0" + struct.pack("<IQ", version, index)
    entry = struct.pack("<Q6fI", head_len, 0, 0, 0, 1, 1, 1, 1)
    return head + block + struct.pack("<I", 1) + entry + struct.pack("<I", 0)


CHANNELS = [
    (7, 12, struct.pack("<9f", 0, 0, 1, 0, 0, 1, 0, 0, 1)),
    (1, 12, struct.pack("<3i", 0, 1, 2)),
    (0, 12, struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)),
]


@pytest.mark.parametrize("header,version,accepted", [
    ("old", 0, True),
    ("current", 4096, True),
    ("current", 4097, False),
    ("nozero", 4096, False),
])
def test_files_written_here(tmp_path, header, version, accepted):
    path = tmp_path / "py.lmmesh"
    path.write_bytes(python_file(header, CHANNELS, version))
    back = read_back(path)
    if not accepted:
        assert back is None
        return
    (voxel,) = back["frames"][0]
    assert [c["id"] for c in voxel["channels"]] == [0, 1, 7]
    by_id = {cid: data for cid, size, data in CHANNELS}
    for c in voxel["channels"]:
        assert bytes.fromhex(c["data"]) == by_id[c["id"]]
        assert c["flags"] == 1


def test_wrong_checksum_drops_the_channel(tmp_path):
    raw = bytearray(python_file("current", CHANNELS))
    # The last stored checksum (channel 0, stored third) sits before the index.
    index = struct.unpack_from("<Q", raw, 11)[0]
    struct.pack_into("<I", raw, index - 4, 12345)
    path = tmp_path / "bad.lmmesh"
    path.write_bytes(bytes(raw))
    (voxel,) = read_back(path)["frames"][0]
    data = {c["id"]: c["data"] for c in voxel["channels"]}
    assert data[7] is not None and data[1] is not None and data[0] is None
