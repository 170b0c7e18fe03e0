"""Region pixels converted into 8-bit, 16-bit and float formats, checked
against Python's own quantisation, bit spreading and struct layouts."""
import math
import os
import struct
import subprocess

DRIVER = os.environ["LUMO_REGION_PIXELS_DRIVER"]
FLOAT, COLOR, VEC2, PACKED, NORMAL = 1, 2, 3, 4, 5


def call(*lines):
    out = subprocess.run([DRIVER], input="".join(l + "\n" for l in lines), capture_output=True, text=True,
                         check=True)
    return out.stdout.splitlines()


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def q(v, bits):
    """floor(clamp(v, 0, 1) * 2^bits), at most 2^bits - 1."""
    return min((1 << bits) - 1, math.floor(min(max(v, 0.0), 1.0) * (1 << bits)))


def pixel(kind, fmt, values, bgr=0):
    result, data = call("pixel %d %d %d %s" % (kind, fmt, bgr, " ".join(str(v) for v in values)))[0].split()
    return int(result), bytes.fromhex(data)


def spread(n):
    """Bit 3k (+1, +2) of n becomes bit 7 - k of red (green, blue)."""
    comps = []
    for j in range(3):
        c = sum(((n >> (3 * k + j)) & 1) << (7 - k) for k in range(8))
        comps.append(c / 256.0)
    return comps


UNTOUCHED = b"\xab" * 16


def test_format_table():
    cases = [
        # kind, format, values, bgr, expected leading bytes
        (COLOR, 200, (0.5, 1, 2), 0, bytes([128, 255, 255])),
        (COLOR, 200, (0.5, 1, 2), 1, bytes([255, 255, 128])),
        (COLOR, 300, (0.5, 1, 2), 1, bytes([255, 255, 128, 255])),
        (COLOR, 201, (0.5, 0.25, 0), 1, struct.pack("<3H", 0, 16384, 32768)),
        (COLOR, 203, (0.5, 1, 2), 1, struct.pack("<3f", 0.5, 1, 2)),
        (COLOR, 100, (0.3, 0.6, 0.9), 0, bytes([q(f32(f32(f32(0.3) + f32(0.6)) + f32(0.9)) / 3, 8)])),
        (FLOAT, 101, (1.0,), 0, struct.pack("<H", 65535)),
        (FLOAT, 101, (-0.5,), 0, struct.pack("<H", 0)),
        (FLOAT, 104, (-0.5,), 0, struct.pack("<f", -0.5)),
        (FLOAT, 303, (2.5,), 0, struct.pack("<4f", 2.5, 2.5, 2.5, 1.0)),
        (PACKED, 203, (1,), 0, struct.pack("<3f", *spread(1))),
        (PACKED, 203, (7,), 0, struct.pack("<3f", *spread(7))),
        (PACKED, 102, (-5,), 0, struct.pack("<i", -5)),
        (PACKED, 100, (0x1234,), 0, bytes([0x34])),
        (PACKED, 104, (-7,), 0, struct.pack("<f", -7.0)),
        (NORMAL, 200, (0, 0, 1), 0, bytes([128, 128, 255])),
        (VEC2, 200, (0.25, -0.25), 0, bytes([q(0.75, 8), q(0.25, 8), 0])),
        (VEC2, 104, (0.25, 0.5), 0, struct.pack("<f", 0.375)),
    ]
    for kind, fmt, values, bgr, expected in cases:
        result, data = pixel(kind, fmt, values, bgr)
        assert result == 1, (kind, fmt, values)
        assert data[:len(expected)] == expected, (kind, fmt, values, bgr, data.hex())
        assert data[len(expected):] == UNTOUCHED[len(expected):], (kind, fmt)
    assert spread(1) == [0.5, 0, 0] and spread(7) == [0.5, 0.5, 0.5]


def test_size_only_formats_write_nothing():
    for fmt in (103, 202, 302):
        assert pixel(COLOR, fmt, (0.5, 0.5, 0.5)) == (1, UNTOUCHED)
    # Only packed integers are written in format 102.
    assert pixel(COLOR, 102, (0.5, 0.5, 0.5)) == (1, UNTOUCHED)


def test_ramp_against_python_quantisation():
    for fmt, bits, layout in ((200, 8, "<3B"), (301, 16, "<4H")):
        result, values, alphas, data = call("ramp %d" % fmt)[0].split()
        assert result == "1"
        v = struct.unpack("<4096f", bytes.fromhex(values))
        a = struct.unpack("<4096f", bytes.fromhex(alphas))
        data = bytes.fromhex(data)
        size = struct.calcsize(layout)
        assert len(data) == 4096 * size
        for i in range(4096):
            got = struct.unpack_from(layout, data, i * size)
            want = (q(v[i], bits),) * 3 + ((q(a[i], bits),) if fmt == 301 else ())
            assert got == want, (fmt, i, v[i], a[i])
