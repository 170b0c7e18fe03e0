"""The Maya hsv conversions against Python's colorsys, and the vector
products against double-precision arithmetic."""
import colorsys
import math
import os
import random
import struct
import subprocess


def answers(lines):
    out = subprocess.run([os.environ["MAYA_COLOR_SPACE_DRIVER"]], input="".join(lines).encode(), check=True,
                         capture_output=True).stdout.decode().split("\n")
    return [tuple(float(v) for v in line.split()) for line in out if line]


def grid():
    steps = [i / 16.0 for i in range(17)]
    return [(r, g, b) for r in steps for g in steps for b in steps if not (r == g == b)]


def test_rgb_to_hsv_matches_colorsys_and_round_trips():
    colours = grid()
    hsv = answers(f"rgb {r!r} {g!r} {b!r}\n" for r, g, b in colours)
    assert len(hsv) == len(colours)
    for (r, g, b), (h, s, v) in zip(colours, hsv):
        want = colorsys.rgb_to_hsv(r, g, b)
        assert abs(h - want[0] * 360.0) < 1e-5 * 360.0, ((r, g, b), h, want)
        assert abs(s - want[1]) < 1e-5 and abs(v - want[2]) < 1e-5
    back = answers(f"hsv {h!r} {s!r} {v!r}\n" for h, s, v in hsv)
    for (r, g, b), c in zip(colours, back):
        assert all(abs(x - y) < 1e-5 for x, y in zip(c, (r, g, b))), ((r, g, b), c)


def test_hsv_to_rgb_matches_colorsys():
    rng = random.Random(127)
    rows = [(rng.uniform(0.0, 359.99), rng.random(), rng.random()) for _ in range(2000)]
    got = answers(f"hsv {h!r} {s!r} {v!r}\n" for h, s, v in rows)
    for (h, s, v), c in zip(rows, got):
        want = colorsys.hsv_to_rgb(h / 360.0, s, v)
        assert all(abs(x - y) < 1e-5 for x, y in zip(c, want)), ((h, s, v), c, want)


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def test_dot_and_cross_products_match_double_precision():
    rng = random.Random(4)
    rows = [tuple(f32(rng.uniform(-10.0, 10.0)) for _ in range(6)) for _ in range(500)]
    dots = answers(f"dot 0 {' '.join(repr(x) for x in r)}\n" for r in rows)
    crosses = answers(f"cross 0 {' '.join(repr(x) for x in r)}\n" for r in rows)
    unit = answers(f"dot 1 {' '.join(repr(x) for x in r)}\n" for r in rows)
    for r, d, c, u in zip(rows, dots, crosses, unit):
        a, b = r[:3], r[3:]
        dot = sum(x * y for x, y in zip(a, b))
        # Nine digits carry a float exactly.
        assert tuple(f32(x) for x in d) == (f32(dot),) * 3
        cross = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
        assert tuple(f32(x) for x in c) == tuple(f32(x) for x in cross)
        cos = dot / (math.hypot(*a) * math.hypot(*b))
        assert all(abs(x - cos) < 1e-6 for x in u)
