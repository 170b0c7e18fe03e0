"""The XSITex noise table and the wood's grain table, recomputed in Python,
and the bitmap's hue shift against colorsys."""
import colorsys
import os
import struct
import subprocess
from statistics import NormalDist


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def lcg_values(seed):
    state = seed
    while True:
        state = (state * 214013 + 2531011) % 2**32
        yield (state >> 16) & 0x7FFF


def python_noise_table():
    head = [0.041630, 0.454492, 0.834817, 0.335986, 0.565489, 0.001767, 0.187590, 0.990434]
    table = [f32(v) for v in head]
    draws = lcg_values(1)
    while len(table) < 65536:
        x = next(draws) * 32768 + next(draws)
        table.append(f32((x * 10**6 // 2**30) / 10**6))
    return table


def driver_tables():
    out = subprocess.run([os.environ["XSI_TABLES_DRIVER"]], check=True, capture_output=True, text=True).stdout
    noise, grain = [], []
    for line in out.splitlines():
        kind, value = line.split()
        (noise if kind == "noise" else grain).append(f32(float(value)))
    return noise, grain


def test_noise_table_follows_its_rule():
    noise, _ = driver_tables()
    expected = python_noise_table()
    assert len(noise) == 65536
    assert noise == expected
    assert noise[8:12] == [f32(v) for v in (0.001268, 0.193323, 0.585006, 0.350308)]
    assert all(0.0 <= v < 1.0 for v in noise)


def test_grain_table_is_the_rounded_normal_cdf():
    _, grain = driver_tables()
    assert len(grain) == 37
    for k, g in enumerate(grain):
        assert abs(g - NormalDist().cdf(k / 10)) < 1e-4, k
    assert grain[20] == f32(0.9772)
    # Kept one unit of the last decimal below the rounded value 0.9987.
    assert grain[30] == f32(0.9986)
    assert round(NormalDist().cdf(3.0), 4) == 0.9987


def test_bitmap_hue_shift_is_colorsys_hsv():
    cases = [(0.8, 0.3, 0.1, 100.0), (0.2, 0.5, 0.9, 45.0), (0.6, 0.6, 0.2, 270.0), (0.1, 0.9, 0.4, 359.0),
             (0.5, 0.5, 0.5, 120.0), (0.9, 0.1, 0.6, 0.0), (0.3, 0.2, 0.25, 200.0)]
    stdin = "".join("%r %r %r %r\n" % c for c in cases)
    out = subprocess.run([os.environ["XSI_TABLES_DRIVER"], "effects"], input=stdin, check=True, capture_output=True,
                         text=True).stdout.splitlines()
    assert len(out) == len(cases)
    for (r, g, b, hue), line in zip(cases, out):
        h, s, v = colorsys.rgb_to_hsv(r, g, b)
        expected = colorsys.hsv_to_rgb((h + hue / 360.0) % 1.0, s, v)
        got = [float(x) for x in line.split()]
        assert all(abs(x - y) < 1e-5 for x, y in zip(got, expected)), (r, g, b, hue, got, expected)
