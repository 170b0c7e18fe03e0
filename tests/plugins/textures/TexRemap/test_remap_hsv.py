"""The remap texture's hsv steps against Python's colorsys on random colours."""
import colorsys
import os
import random
import subprocess


def converted(rows):
    text = "".join(f"{m} {a!r} {b!r} {c!r}\n" for m, a, b, c in rows)
    out = subprocess.run([os.environ["REMAP_HSV_DRIVER"]], input=text.encode(), check=True,
                         capture_output=True).stdout.decode().split("\n")
    return [tuple(float(v) for v in line.split()) for line in out if line]


def test_rgb_to_hsv_matches_colorsys():
    rng = random.Random(119)
    rows = [("rgb", rng.random(), rng.random(), rng.random()) for _ in range(10000)]
    for (_, r, g, b), got in zip(rows, converted(rows)):
        h, s, v = colorsys.rgb_to_hsv(r, g, b)
        # Hue is circular: 0 and 1 are the same red.
        dh = abs(got[0] - h)
        assert min(dh, 1.0 - dh) < 2e-5, (r, g, b, got, h)
        assert abs(got[1] - s) < 2e-5 and abs(got[2] - v) < 2e-6


def test_hsv_to_rgb_matches_colorsys():
    rng = random.Random(1190)
    rows = [("hsv", rng.random(), rng.random(), rng.random()) for _ in range(10000)]
    rows += [("hsv", 1.0, 1.0, 1.0), ("hsv", 0.0, 0.0, 0.4), ("hsv", 0.5, 1.0, 1.0)]
    got = converted(rows)
    assert len(got) == len(rows)
    for (_, h, s, v), c in zip(rows, got):
        want = colorsys.hsv_to_rgb(h, s, v)
        assert all(abs(x - y) < 2e-5 for x, y in zip(c, want)), (h, s, v, c, want)
