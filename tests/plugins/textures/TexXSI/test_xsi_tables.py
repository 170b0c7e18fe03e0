"""The XSITex noise table and the wood's grain table, recomputed in Python;
the cell hash and the value noise at chosen points, recomputed from their
rules over the Python table; and the bitmap's hue shift against colorsys."""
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


def driver_lines(mode, lines):
    stdin = "".join(" ".join(repr(v) for v in line) + "\n" for line in lines)
    out = subprocess.run([os.environ["XSI_TABLES_DRIVER"], mode], input=stdin, check=True, capture_output=True,
                         text=True).stdout.splitlines()
    assert len(out) == len(lines)
    return [[float(x) for x in line.split()] for line in out]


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


U32 = 2**32


def cell_hash(X, Y):
    X, Y = X % U32, Y % U32
    h = X ^ Y ^ ((X << 3) % U32) ^ (Y >> 2)
    h = (h * 131779 - Y + 1299689) % U32
    h = (h * 19394489) % U32
    h = h ^ ((h << 1) % U32)
    h = (h * 1217 + 179424671) % U32
    r1 = h / U32
    h = (h * 1217 + 179424671) % U32
    return r1, h / U32


def test_cell_hash_follows_its_steps():
    cells = [(0, 0), (1, 1), (-1, -1), (5, -3), (-40, 17), (123456, -654321), (2**31 - 1, -2**31), (7, 2**30)]
    got = driver_lines("hash", cells)
    for cell, pair in zip(cells, got):
        assert pair == list(cell_hash(*cell)), cell
    # The right shift is logical: a negative cell is not its mirror.
    assert cell_hash(-1, -1) != cell_hash(1, 1)


def value_noise(table, x, y, z):
    lattice, weights = [], []
    for c in (x, y, z):
        s = f32(c + 39999.5)
        i = int(s)
        t = s - i
        w0 = 0.5 - t + 0.5 * t * t
        w2 = 0.5 * t * t
        lattice.append(i % U32)
        weights.append((w0, 1.0 - w2 - w0, w2))
    h = (lattice[0] * 1341 + lattice[1] * 719 + lattice[2] * 2031) % U32
    total = 0.0
    for a in range(3):
        for b in range(3):
            for k in range(3):
                index = (h + 1341 * a + 719 * b + 2031 * k) % 65536
                total += weights[0][a] * weights[1][b] * weights[2][k] * table[index]
    return total


def test_value_noise_is_the_quadratic_spline_over_the_table():
    table = python_noise_table()
    points = [tuple(f32(v) for v in p) for p in [(0.3, 0.7, 0.1), (-12.25, 3.9, 100.02), (1234.567, -987.65, 0.001),
                                                 (-39000.3, 5.5, -7.77), (0.0, 0.0, 0.0), (17.125, -0.0625, 2.99),
                                                 (250.5, -250.5, 0.5), (3e4, -3e4, 1e-3)]]
    got = driver_lines("noise", points)
    for p, (value,) in zip(points, got):
        assert abs(value - value_noise(table, *p)) < 5e-6, p
        assert 0.0 <= value < 1.0
