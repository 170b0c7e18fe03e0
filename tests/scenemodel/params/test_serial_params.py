# The stored lists and mapping channels of the scene model read with Python's
# struct, and hostile records built with struct read back by the C++ side.
import os
import resource
import struct
import subprocess

import pytest

from conftest import sanitized

DRIVER = os.environ.get("LUMO_SERIAL_PARAMS_DRIVER")
VERSION_0_1 = struct.pack("<I", 0x00010000)


def run(*commands, limit_memory=False):
    if not DRIVER:
        pytest.skip("LUMO_SERIAL_PARAMS_DRIVER is not set")

    def one_gib():
        resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))

    done = subprocess.run([DRIVER], input="".join(c + "\n" for c in commands), capture_output=True, text=True,
                          timeout=60, preexec_fn=one_gib if limit_memory else None)
    assert done.returncode == 0, done.stderr
    return done.stdout.splitlines()


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def vector_list(n, elements, name=b"tverts", element_size=12, block=None):
    data = b"".join(struct.pack("<3f", *v) for v in elements)
    block = data if block is None else block
    return VERSION_0_1 + struct.pack("<II", n, element_size) + struct.pack("<I", len(block)) + block + \
        struct.pack("<I", len(name)) + name


def test_tverts_record_is_50_bytes_python_reads():
    hexed, = run("write-tverts")
    data = bytes.fromhex(hexed)
    assert len(data) == 50
    version, n, e, block_len = struct.unpack_from("<IIII", data)
    assert (version, n, e, block_len) == (0x00010000, 2, 12, 24)
    assert struct.unpack_from("<6f", data, 16) == (1.0, 2.0, 3.0, 4.5, -5.0, 6.25)
    name_len, = struct.unpack_from("<I", data, 40)
    assert data[44:44 + name_len] == b"tverts" and 44 + name_len == 50
    # What Python builds is what C++ wrote, and it reads back equal.
    assert vector_list(2, [(1, 2, 3), (4.5, -5, 6.25)]) == data
    assert run("read-vectors " + hexed) == ["ok tverts:2 1,2,3 4.5,-5,6.25"]


UNCHANGED = "fail before:1 7,7,7"


@pytest.mark.parametrize("what, record", [
    ("element size 4 in a vector list", VERSION_0_1 + struct.pack("<III", 2, 4, 8) + bytes(8) + struct.pack("<I", 0)),
    ("version 0.2", struct.pack("<I", 0x00020000) + vector_list(1, [(1, 1, 1)])[4:]),
    ("block shorter than n * e", vector_list(2, [(1, 2, 3)], block=bytes(20))),
    ("block longer than n * e", vector_list(1, [(1, 2, 3), (4, 5, 6)])),
    ("name cut short", vector_list(1, [(1, 2, 3)])[:-3]),
    ("only the version", VERSION_0_1),
])
def test_rejected_vector_lists_leave_the_list_unchanged(what, record):
    assert run("read-vectors " + record.hex()) == [UNCHANGED], what


def test_a_count_whose_product_wraps_fails_without_allocating():
    # 0x15555556 * 12 is 8 in 32 bits: a block of 8 bytes would match a
    # product computed that way.
    record = VERSION_0_1 + struct.pack("<III", 0x15555556, 12, 8) + bytes(8) + struct.pack("<I", 0)
    ints = VERSION_0_1 + struct.pack("<III", 0x40000002, 4, 8) + bytes(8) + struct.pack("<I", 0)
    assert run("read-vectors " + record.hex(), "read-ints " + ints.hex(),
               limit_memory=not sanitized()) == [UNCHANGED, "fail before:1 77"]


def int_list(values, name=b"faces"):
    block = struct.pack("<%di" % len(values), *values)
    return VERSION_0_1 + struct.pack("<III", len(values), 4, len(block)) + block + struct.pack("<I", len(name)) + name


def test_int_list_and_mapping_channel_records():
    assert run("read-ints " + int_list([-1, 2, 2**31 - 1]).hex()) == ["ok faces:3 -1 2 2147483647"]

    hexed, = run("write-channel")
    data = bytes.fromhex(hexed)
    version, channel, faces_present = struct.unpack_from("<Ii?", data)
    assert (version, channel, faces_present) == (0x00010000, 3, True)
    faces = int_list([0, 1, 2])
    assert data[9:9 + len(faces)] == faces
    at = 9 + len(faces)
    assert data[at] == 1
    assert data[at + 1:] == vector_list(3, [(0, 0.5, -1), (1, 0.5, -1), (2, 0.5, -1)])
    assert run("read-channel " + hexed) == ["ok 3 faces:3 0 1 2 | tverts:3 0,0.5,-1 1,0.5,-1 2,0.5,-1"]


@pytest.mark.parametrize("what, record, expected", [
    ("faces absent, tverts present",
     VERSION_0_1 + struct.pack("<i??", 4, False, True) + vector_list(1, [(1, 2, 3)]),
     "ok 4 null | tverts:1 1,2,3"),
    ("faces record fails", VERSION_0_1 + struct.pack("<i?", 4, True) + VERSION_0_1 + struct.pack("<III", 1, 12, 12),
     "fail 4 faces:0 | null"),
    ("both absent", VERSION_0_1 + struct.pack("<i??", 9, False, False), "ok 9 null | null"),
    ("version 0.2 keeps the channel", struct.pack("<I", 0x00020000) + struct.pack("<i??", 4, False, False),
     "fail 5 faces:0 | tverts:0"),
])
def test_mapping_channel_reads(what, record, expected):
    assert run("read-channel " + record.hex()) == [expected], what


def test_mapping_channel_sets():
    hexed, = run("write-mapset")
    data = bytes.fromhex(hexed)
    version, name_len = struct.unpack_from("<II", data)
    assert version == 0x00010000 and data[8:8 + name_len] == b"channels"
    count, = struct.unpack_from("<I", data, 8 + name_len)
    assert count == 2
    assert run("read-mapset " + hexed) == ["ok channels:2 3 7"]

    header = VERSION_0_1 + struct.pack("<I", 1) + b"s"
    empty_channel = VERSION_0_1 + struct.pack("<i??", 2, False, False)
    # A count the remaining bytes cannot hold fails at once; a channel that
    # fails keeps those read before it.
    assert run("read-mapset " + (header + struct.pack("<I", 0x7FFFFFFF) + empty_channel).hex(),
               "read-mapset " + (header + struct.pack("<I", 2) + empty_channel + bytes(10)).hex(),
               "read-mapset " + (header + struct.pack("<I", 1) + empty_channel).hex()) == \
        ["fail s:0", "fail s:1 2", "ok s:1 2"]
