"""The command queue's change stream read back with Python's struct module."""
import os
import struct
import subprocess
import tempfile

DRIVER = os.environ["CHANGE_STREAM_DRIVER"]


def read_stream():
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "changes.bin")
        subprocess.run([DRIVER, path], check=True, timeout=60)
        with open(path, "rb") as f:
            return f.read()


def parse(data):
    count, index = struct.unpack_from("<II", data, 0)
    pos, records = 8, []
    for _ in range(count):
        _, kind, desc, plugin, length = struct.unpack_from("<4sIQQI", data, pos)
        assert pos + 40 + length <= len(data)
        records.append((kind, desc, plugin, data[pos + 40:pos + 40 + length]))
        pos += 40 + length
    assert pos == len(data), "the stream ends with its last record"
    return count, index, records


def split_value(payload):
    name, rest = payload.split(b"\0", 1)
    (ptype,) = struct.unpack_from("<I", rest, 0)
    return name.decode(), ptype, rest[4:]


def test_stream_records_and_payloads():
    count, index, records = parse(read_stream())
    assert count == 7 and index == 7
    assert [r[0] for r in records] == [2, 2, 3, 3, 3, 0, 8]
    a, b = records[0][2], records[1][2]
    assert records[0][1] == records[1][1] == 0x77F30001
    assert records[0][3] == b"nodeA\0" and records[1][3] == b"nodeB\0"
    assert a != b and records[5][2] == b
    values = {}
    for kind, _, plugin, payload in records[2:5]:
        assert plugin == a
        name, ptype, value = split_value(payload)
        values[name] = (ptype, value)
    assert values["count"] == (0, struct.pack("<i", 7))
    assert values["tint"][0] == 5
    assert struct.unpack("<3f", values["tint"][1]) == (0.25, 0.5, 2.0)
    assert values["label"] == (9, b"hello world\0")
    assert records[6][3] == b""
