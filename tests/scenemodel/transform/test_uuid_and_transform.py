# Identifiers checked with Python's uuid, transform matrices with its math.
import math
import random
import struct
import uuid


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def test_new_uuids_are_distinct_version_4_texts(probe):
    texts = probe("uuids", "10000").stdout.decode().split()
    assert len(texts) == 10000 and len(set(texts)) == 10000
    for s in texts:
        u = uuid.UUID(s)
        assert str(u) == s
        assert u.version == 4 and u.variant == uuid.RFC_4122


def axis(index, degrees, scale, mirror):
    angle = f32(f32(degrees) * f32(f32(math.pi) / 180.0))
    c, s = f32(math.cos(angle)), f32(math.sin(angle))
    cols = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]
    if index == 0:
        cols[1], cols[2] = [0.0, c, s], [0.0, -s, c]
    elif index == 1:
        cols[0], cols[2] = [c, 0.0, -s], [s, 0.0, c]
    else:
        cols[0], cols[1] = [c, s, 0.0], [-s, c, 0.0]
    sign = -1.0 if mirror else 1.0
    cols[index] = [v * sign * scale for v in cols[index]]
    return cols


def product(a, b):
    # Matrices as column lists: (a b) column j = a applied to b's column j.
    return [[sum(a[k][r] * b[j][k] for k in range(3)) for r in range(3)] for j in range(3)]


def test_component_matrices_are_rx_ry_rz(probe):
    rng = random.Random(7)
    rows, expected = [], []
    for _ in range(200):
        rot = [f32(rng.uniform(-360, 360)) for _ in range(3)]
        scale = [f32(rng.uniform(-3, 3)) for _ in range(3)]
        offs = [f32(rng.uniform(-10, 10)) for _ in range(3)]
        mirror = [rng.randint(0, 1) for _ in range(3)]
        rows.append(" ".join(repr(v) for v in rot + scale + offs) + " " + " ".join(map(str, mirror)))
        m = product(product(axis(0, rot[0], scale[0], mirror[0]), axis(1, rot[1], scale[1], mirror[1])),
                    axis(2, rot[2], scale[2], mirror[2]))
        expected.append([v for col in m for v in col])
    got = probe("matrices", stdin="\n".join(rows) + "\n").stdout.decode().splitlines()
    assert len(got) == 200
    for line, want in zip(got, expected):
        values = [float(v) for v in line.split()]
        assert all(abs(a - b) <= 1e-5 for a, b in zip(values, want)), (line, want)
