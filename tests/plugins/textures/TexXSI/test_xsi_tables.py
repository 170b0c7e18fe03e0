"""The XSITex noise table and the wood's grain table, recomputed in Python."""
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
