"""The ramp's HSV conversions against Python's colorsys on random colours:
hue in degrees, and the grey and black hues the ramp defines itself."""
import colorsys
import os
import random
import subprocess

import pytest


def run(lines):
    out = subprocess.run(
        [os.environ["TEXTURE_TABLES_DRIVER"], "hsv"], input="\n".join(lines) + "\n", check=True, capture_output=True, text=True
    ).stdout
    values = [float(v) for v in out.split()]
    return [values[i : i + 3] for i in range(0, len(values), 3)]


def test_conversions_match_colorsys():
    rng = random.Random(66)
    colours = [tuple(rng.random() for _ in range(3)) for _ in range(10000)]
    hsv = run(["rgb %r %r %r" % c for c in colours])
    for c, (h, s, v) in zip(colours, hsv):
        th, ts, tv = colorsys.rgb_to_hsv(*c)
        assert (h / 360.0) % 1.0 == pytest.approx(th, abs=2e-5) or abs(h / 360.0 - th) > 0.99999
        assert s == pytest.approx(ts, abs=1e-6)
        assert v == pytest.approx(tv, abs=1e-6)
    back = run(["hsv %r %r %r" % (h, s, v) for h, s, v in hsv])
    for c, rgb in zip(colours, back):
        assert rgb == pytest.approx(c, abs=1e-5)
    targets = [tuple(rng.random() for _ in range(3)) for _ in range(10000)]
    rgb = run(["hsv %r %r %r" % (t[0] * 360.0, t[1], t[2]) for t in targets])
    for t, mine in zip(targets, rgb):
        assert mine == pytest.approx(colorsys.hsv_to_rgb(*t), abs=1e-5)


def test_greys_and_black():
    (grey, black, red) = run(["rgb 0.5 0.5 0.5", "rgb 0 0 0", "hsv 360 1 1"])
    assert grey == [0.0, 0.0, 0.5]
    assert black == [-1.0, 0.0, 0.0]
    assert red == [1.0, 0.0, 0.0]
