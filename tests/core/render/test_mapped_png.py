"""Saved PNGs through the colour mapping and with an alpha channel, decoded
with zlib and struct alone; expected levels come from the closed forms."""
import math
import os
import subprocess

import pytest

from test_render_png import read_png

DRIVER = os.environ.get("MAPPED_PNG_DRIVER", "")


def q8(v):
    return min(255, math.floor(min(max(v, 0.0), 1.0) * 256))


def render(tmp_path, rgb, mapping, dark, bright, gamma, alpha):
    path = tmp_path / "out.png"
    args = [DRIVER, str(path)] + [repr(v) for v in rgb] + [str(mapping), repr(dark), repr(bright), repr(gamma),
                                                           str(alpha)]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    assert out.splitlines()[0] == "1"
    return read_png(path)


CASES = [
    ("linear", (0.2, 0.4, 0.6), 0, 1.0, 1.0, 1.0, lambda v: v),
    ("linear times 2", (0.2, 0.4, 0.6), 0, 2.0, 2.0, 1.0, lambda v: 2 * v),
    ("exponential", (0.5, 1.0, 2.0), 1, 1.0, 1.0, 1.0, lambda v: 1 - math.exp(-v)),
    ("gamma correction 2", (0.25, 0.04, 0.81), 4, 2.0, 1.0, 1.0, math.sqrt),
    ("Reinhard curve", (1.0, 3.0, 0.25), 6, 1.0, 0.0, 1.0, lambda v: v / (1 + v)),
    ("output gamma 2.2", (0.2, 0.4, 0.6), 0, 1.0, 1.0, 2.2, lambda v: v ** (1 / 2.2)),
]


@pytest.mark.parametrize("name,rgb,mapping,dark,bright,gamma,curve", CASES, ids=[c[0] for c in CASES])
def test_mapped_levels(tmp_path, name, rgb, mapping, dark, bright, gamma, curve):
    header, pixels = render(tmp_path, rgb, mapping, dark, bright, gamma, 0)
    assert header == (8, 6, 8, 2, 0)
    expected = tuple(q8(curve(v)) for v in rgb)
    assert set(pixels) == {expected}


def test_alpha_channel_gives_rgba(tmp_path):
    # The empty scene is all background: colour as given, no coverage.
    header, pixels = render(tmp_path, (0.2, 0.4, 0.6), 0, 1.0, 1.0, 1.0, 1)
    assert header == (8, 6, 8, 6, 0)
    assert set(pixels) == {(51, 102, 153, 0)}
