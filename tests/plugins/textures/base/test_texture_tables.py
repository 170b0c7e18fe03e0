"""The noise tables and the jitter generator, recomputed in Python."""
import math
import os
import struct
import subprocess

import pytest


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Lcg:
    def __init__(self, seed):
        self.state = seed
        self.draws = 0

    def next(self):
        self.state = (self.state * 214013 + 2531011) % 2**32
        self.draws += 1
        return (self.state >> 16) & 0x7FFF


def python_tables():
    rng = Lcg(3)
    perm = list(range(256))
    for k in range(1, 256):
        r = rng.next() % (k + 1)
        perm[k], perm[r] = perm[r], perm[k]
    grads, rejected = [], 0
    while len(grads) < 256:
        x, y, z = (f32((16383 - rng.next()) / 16383.0) for _ in range(3))
        q = f32(f32(f32(x * x) + f32(y * y)) + f32(z * z))
        if q < 1.0:
            s = f32(math.sqrt(q))
            grads.append((x / s, y / s, z / s))
        else:
            rejected += 1
    return perm, grads, rejected, rng.draws


def random48(seed, count):
    s, out = seed, []

    def step(s):
        t = (0x5DEECE66D * s + 11) % 2**64
        u = (t - 2**64 if t >= 2**63 else t) >> 16
        bits = struct.unpack("<Q", struct.pack("<d", math.sin(float(u))))[0]
        t = (t + (bits >> 32)) % 2**64
        return t % 2**48, f32(((t >> 18) & 0x3FFFFFFF) * 2.0**-30)

    s, _ = step(s)
    for _ in range(count):
        s, v = step(s)
        out.append(v)
    return out


@pytest.fixture(scope="module")
def driver_output():
    text = subprocess.run([os.environ["TEXTURE_TABLES_DRIVER"]], check=True, capture_output=True, text=True).stdout
    out = {"grad": [], "r48": {}}
    for line in text.splitlines():
        key, *rest = line.split()
        if key == "rejected":
            out["rejected"] = int(rest[0])
        elif key == "perm":
            out["perm"] = [int(v) for v in rest]
        elif key == "grad":
            out["grad"].append(tuple(float(v) for v in rest))
        elif key == "r48":
            out["r48"][int(rest[0])] = [float(v) for v in rest[1:]]
    return out


def test_tables_match_the_generator(driver_output):
    perm, grads, rejected, draws = python_tables()
    assert perm[:16] == [160, 255, 147, 103, 61, 86, 90, 116, 230, 19, 104, 70, 225, 173, 32, 169]
    assert rejected == 263 and draws == 1812
    assert driver_output["perm"] == perm
    assert driver_output["rejected"] == rejected
    assert sorted(perm) == list(range(256))
    assert grads[0] == pytest.approx((-0.215150, -0.946627, -0.240017), abs=1e-6)
    for mine, theirs in zip(driver_output["grad"], grads):
        assert mine == pytest.approx(theirs, abs=1e-6)
        assert math.sqrt(sum(c * c for c in mine)) == pytest.approx(1.0, abs=1e-6)


@pytest.mark.parametrize("seed", [0, 1, 12345, 2**24 - 1])
def test_random48_matches(driver_output, seed):
    values = driver_output["r48"][seed]
    assert values == pytest.approx(random48(seed, len(values)), abs=1e-9)
    assert all(0.0 <= v < 1.0 for v in values)
