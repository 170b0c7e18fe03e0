"""ColorCorrection's hue shift and saturation against Python's colorsys."""
import colorsys
import os
import random
import subprocess


def corrected(rows):
    text = "".join(f"{r!r} {g!r} {b!r} {s!r} {t!r}\n" for r, g, b, s, t in rows)
    out = subprocess.run([os.environ["COLOR_CORRECTION_DRIVER"]], input=text.encode(), check=True,
                         capture_output=True).stdout.decode().split("\n")
    return [tuple(float(v) for v in line.split()) for line in out if line]


def test_hue_shifts_and_saturation_match_colorsys():
    rng = random.Random(5)
    rows = []
    for _ in range(400):
        r, g, b = (rng.random() for _ in range(3))
        h, _, _ = colorsys.rgb_to_hls(r, g, b)
        # Shifts that keep the hue inside [0, 360): the correction does not wrap.
        shift = rng.uniform(-h * 360.0, (1.0 - h) * 360.0) * 0.999
        rows.append((r, g, b, shift, rng.choice([0.0, 0.3, 1.0, 2.5])))
    rows.append((1.0, 0.0, 0.0, 120.0, 1.0))
    got = corrected(rows)
    assert len(got) == len(rows)
    for (r, g, b, shift, sat), c in zip(rows, got):
        h, l, s = colorsys.rgb_to_hls(r, g, b)
        want = colorsys.hls_to_rgb(h + shift / 360.0, l, s * min(sat, 1.0))
        for x, y in zip(c, want):
            assert abs(x - y) < 2e-5, (r, g, b, shift, sat, c, want)
    assert got[-1] == (0.0, 1.0, 0.0)
