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
    assert grads[1] == pytest.approx((-0.77997714, -0.40938565, -0.47332779), abs=1e-7)
    assert perm[-4:] == [180, 96, 136, 128]
    for mine, theirs in zip(driver_output["grad"], grads):
        assert mine == pytest.approx(theirs, abs=1e-6)
        assert math.sqrt(sum(c * c for c in mine)) == pytest.approx(1.0, abs=1e-6)


@pytest.mark.parametrize("seed", [0, 1, 12345, 2**24 - 1])
def test_random48_matches(driver_output, seed):
    values = driver_output["r48"][seed]
    assert values == pytest.approx(random48(seed, len(values)), abs=1e-9)
    assert all(0.0 <= v < 1.0 for v in values)


def python_noise(perm, grads, x, y, z):
    """One octave: cells by truncation (a negative coordinate c by the
    truncation of c - 1 + 1e-9), offsets in single precision, the dot
    products, the quintic fade and the lerps in double."""
    p = [f32(x), f32(y), f32(z)]
    cells = [math.trunc(c) if c >= 0 else math.trunc(c - 1.0 + 1e-9) for c in p]
    offsets = [f32(c - i) for c, i in zip(p, cells)]

    def grad(i, j, k):
        return grads[(i % 256 + perm[(j % 256 + perm[k % 256]) % 256]) % 256]

    def corner(a, b, c):
        g = grad(cells[0] + a, cells[1] + b, cells[2] + c)
        return g[0] * (offsets[0] - a) + g[1] * (offsets[1] - b) + g[2] * (offsets[2] - c)

    def fade(t):
        return t * t * t * (t * (t * 6.0 - 15.0) + 10.0)

    def lerp(t, a, b):
        return a + (b - a) * t

    u, v, w = (fade(t) for t in offsets)
    xs = [[lerp(u, corner(0, b, c), corner(1, b, c)) for c in (0, 1)] for b in (0, 1)]
    return lerp(w, lerp(v, xs[0][0], xs[1][0]), lerp(v, xs[0][1], xs[1][1]))


def python_fractal(perm, grads, settings, x, y, z):
    persistence, amplitude_ratio, frequency_ratio, frequency1, octaves, kind, inflection = settings
    f, a, total, acc = f32(frequency1), 1.0, 0.0, 0.0
    for _ in range(octaves):
        n = python_noise(perm, grads, f32(x) * f, f32(y) * f, f32(z) * f)
        if inflection:
            n = abs(n)
        if kind in (1, 3):
            acc += a * n
        elif kind == 2:
            acc += a * abs(n)
        total += a
        f *= f32(frequency_ratio)
        # Division by 0 gives an infinite amplitude, which ends the sum.
        if f32(persistence) == 0.0:
            break
        a = a / f32(persistence) * f32(amplitude_ratio)
        if math.isinf(a) or math.isnan(a):
            break
    if kind == 3:
        return math.sin(f32(x) + acc)
    return acc / total if total else 0.0


def run_driver(mode, lines):
    out = subprocess.run(
        [os.environ["TEXTURE_TABLES_DRIVER"], mode], input="\n".join(lines) + "\n", check=True, capture_output=True, text=True
    ).stdout
    return [float(v) for v in out.split()]


FRACTALS = [
    (1.0, 1.0, 2.0, 1.0, 3, 1, 0),
    (1.0, 1.0, 2.0, 1.0, 3, 2, 0),
    (1.0, 1.0, 2.0, 1.0, 3, 1, 1),
    (2.0, 0.7, 2.3, 0.8, 5, 3, 0),
    (1.0, 1.0, 2.0, 1.0, 0, 1, 0),
    (0.0, 1.0, 2.0, 1.0, 4, 1, 0),
    (1.0, 1.0, 2.0, 1.0, 3, 4, 0),
]


def test_noise_and_fractal_match_the_reference():
    import random

    perm, grads, _, _ = python_tables()
    rng = random.Random(123)
    points = [tuple(f32(rng.uniform(-300.0, 300.0)) for _ in range(3)) for _ in range(1000)]
    # Lattice points and the cells of small negative coordinates.
    points += [(0.0, 0.0, 0.0), (3.0, -7.0, 12.0), (-1e-10, 0.3, 0.2), (-0.5, 0.3, 0.2), (-1e-9, -0.5, 255.5)]
    lines = ["n %r %r %r" % p for p in points]
    values = run_driver("noise", lines)
    for p, mine in zip(points, values):
        assert mine == pytest.approx(python_noise(perm, grads, *p), abs=1e-6), p
    assert values[1000] == 0.0 and values[1001] == 0.0
    lines, expected = [], []
    for i, p in enumerate(points[:1000]):
        s = FRACTALS[i % len(FRACTALS)]
        lines.append("f %r %r %r %r %d %d %d %r %r %r" % (s + p))
        expected.append(python_fractal(perm, grads, s, *p))
    for mine, theirs, line in zip(run_driver("noise", lines), expected, lines):
        assert math.isfinite(mine), line
        assert mine == pytest.approx(theirs, abs=1e-6), line


def test_inflected_perlin_equals_the_inflected_kind_and_kind_four_is_zero():
    lines = []
    for p in [(0.3, 0.7, 1.9), (-4.2, 8.1, 0.05), (10.5, -0.25, 3.3)]:
        lines += ["f 1 1 2 1 3 1 1 %r %r %r" % p, "f 1 1 2 1 3 2 0 %r %r %r" % p, "f 1 1 2 1 3 4 0 %r %r %r" % p]
    values = run_driver("noise", lines)
    for i in range(0, len(values), 3):
        assert values[i] == values[i + 1]
        assert values[i + 2] == 0.0


def python_wood_layers(size, randomness, age):
    """The ring radii: the base's subtraction in double and its quotient in
    single, every other step in single."""
    size, randomness, age = f32(size), f32(randomness), f32(age)
    n = math.floor(f32(10.0 / size)) if size != 0 else 0
    if n < 1:
        return []
    draws = random48(1, n)
    base0 = f32((size - 0.5) - f32(0.5 / f32(8.0 * age)))
    out, total = [], 0.0
    for i, a in enumerate(draws):
        base = f32(base0 + f32(f32(f32(f32(i) * size) * size) * f32(age + 1.0)))
        factor = f32(f32(f32(f32(1.0 - randomness) * 0.5) + 0.5) + f32(randomness * f32(a + a)))
        total = f32(total + f32(base * factor))
        out.append(total)
    return out


@pytest.mark.parametrize("params", [(0.05, 0.5, 20.0), (0.3, 1.0, 3.0), (1.0, 0.0, 0.5), (20.0, 0.5, 20.0), (-1.0, 0.5, 20.0)])
def test_wood_layers_match(params):
    text = subprocess.run([os.environ["TEXTURE_TABLES_DRIVER"], "wood"], input="%r %r %r\n" % params,
                          check=True, capture_output=True, text=True).stdout.split()
    mine = [float(v) for v in text[1:]]
    assert int(text[0]) == len(mine)
    theirs = python_wood_layers(*params)
    assert mine == pytest.approx(theirs, rel=1e-5)
    if params == (0.05, 0.5, 20.0):
        assert len(mine) == 200
        assert mine[:3] == pytest.approx([-0.73295, -1.20024, -1.60989], rel=1e-5)
        assert mine[8] == pytest.approx(-3.0, abs=0.05)
        assert mine[-1] == pytest.approx(1196.214, rel=1e-5)
