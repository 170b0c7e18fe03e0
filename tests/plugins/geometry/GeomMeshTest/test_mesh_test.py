"""GeomMeshTest's spheres against an independent Python copy of the generator:
the per-sphere random numbers, the sphere's centre and radius and its
latitude-longitude vertices."""
import math
import os
import struct
import subprocess

import pytest

DRIVER = os.environ["MESH_TEST_DRIVER"]
MASK64 = (1 << 64) - 1


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Generator:
    def __init__(self, seed):
        self.s = seed & MASK64  # the index sign-extended to 64 bits

    def next(self):
        self.s = (self.s * 0x5DEECE66D + 11) & MASK64
        signed = self.s - (1 << 64) if self.s >> 63 else self.s
        d = math.sin(float(signed >> 16))
        h = struct.unpack("<Q", struct.pack("<d", d))[0] >> 32
        self.s = (self.s + h) & MASK64 & ((1 << 48) - 1)
        return f32(((self.s >> 18) & ((1 << 30) - 1)) * 2.0 ** -30)


def sphere(index, size, fill):
    g = Generator(index)
    u1, u2, u3, u4 = g.next(), g.next(), g.next(), g.next()
    radius = ((1 - u1) * 0.5 + u1) * size
    z = 2 * u2 - 1
    rho = math.sqrt(1 - z * z)
    phi = u3 * f32(2 * math.pi)
    scale = fill * u4 * 0.5
    return [rho * math.cos(phi) * scale, rho * math.sin(phi) * scale, z * scale], radius


def vertices(centre, radius, segments):
    out = []
    for j in range(segments + 1):
        for k in range(segments + 1):
            theta = (2 * j / segments - 1) * f32(math.pi / 2)
            lam = (k / segments) * f32(2 * math.pi)
            n = [math.cos(lam) * math.cos(theta), math.sin(lam) * math.cos(theta), math.sin(theta)]
            out.append([c + radius * a for c, a in zip(centre, n)])
    return out


def run(index, size, segments, fill):
    text = subprocess.run([DRIVER, str(index), str(size), str(segments), str(fill)], check=True,
                          capture_output=True, text=True).stdout
    rows = [line.split() for line in text.splitlines()]
    centre = [float(x) for x in rows[0][1:]]
    radius = float(rows[1][1])
    verts = [[float(x) for x in r[1:]] for r in rows[2:]]
    return centre, radius, verts


def test_first_state_of_sphere_zero_is_eleven():
    g = Generator(0)
    g.next()
    assert g.s == 11


@pytest.mark.parametrize("index,size,segments,fill", [
    (0, 3.0, 10, 30.0), (1, 3.0, 10, 30.0), (17, 3.0, 10, 30.0), (99, 3.0, 10, 30.0),
    (5, 1.0, 4, 8.0), (1234, 0.5, 7, 100.0)])
def test_sphere_matches_the_python_generator(index, size, segments, fill):
    centre, radius, verts = run(index, size, segments, fill)
    want_centre, want_radius = sphere(index, size, fill)
    scale = max(fill, size)
    assert radius == pytest.approx(want_radius, rel=1e-6)
    assert centre == pytest.approx(want_centre, rel=0, abs=1e-6 * scale)
    want = vertices(want_centre, want_radius, segments)
    assert len(verts) == len(want) == (segments + 1) ** 2
    for got, expect in zip(verts, want):
        assert got == pytest.approx(expect, rel=0, abs=1e-6 * scale)
