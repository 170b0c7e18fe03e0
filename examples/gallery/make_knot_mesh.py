"""Writes knot.lmmesh, the mesh file of the gallery's mesh scene: a (2, 3)
torus knot as a tube of 2,048 triangles with smooth normals, in one voxel.
Run from this folder: python3 make_knot_mesh.py"""
import math
import struct
import zlib

SEGMENTS, SIDES, TUBE = 128, 8, 0.22


def knot(t):
    # The (2, 3) torus knot around the z axis, about 1.3 across.
    r = 0.9 + 0.35 * math.cos(3 * t)
    return (r * math.cos(2 * t), r * math.sin(2 * t), 0.35 * math.sin(3 * t) + 0.6)


def sub(a, b): return [x - y for x, y in zip(a, b)]
def cross(a, b): return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
def unit(a):
    n = math.sqrt(sum(x * x for x in a))
    return [x / n for x in a]


vertices, normals, faces = [], [], []
for i in range(SEGMENTS):
    t = 2 * math.pi * i / SEGMENTS
    p, q = knot(t), knot(t + 1e-3)
    tangent = unit(sub(q, p))
    side = unit(cross(tangent, [0, 0, 1]))
    up = cross(side, tangent)
    for j in range(SIDES):
        a = 2 * math.pi * j / SIDES
        n = [math.cos(a) * s + math.sin(a) * u for s, u in zip(side, up)]
        normals.append(n)
        vertices.append([c + TUBE * d for c, d in zip(p, n)])
for i in range(SEGMENTS):
    for j in range(SIDES):
        a, b = i * SIDES + j, ((i + 1) % SEGMENTS) * SIDES + j
        c, d = ((i + 1) % SEGMENTS) * SIDES + (j + 1) % SIDES, i * SIDES + (j + 1) % SIDES
        faces += [a, b, c, a, c, d]

VERTEX, FACE, COMPRESSED = 0x01, 0x02, 0x10
channels = [  # id, element size, kind, data
    (0, 12, VERTEX, struct.pack("<%df" % (3 * len(vertices)), *[c for v in vertices for c in v])),
    (1, 12, FACE, struct.pack("<%di" % len(faces), *faces)),
    (4, 12, VERTEX, struct.pack("<%df" % (3 * len(normals)), *[c for v in normals for c in v])),
    (5, 12, FACE, struct.pack("<%di" % len(faces), *faces)),
]


def checksum(size, count, cid, dep, flags, data):
    words = len(data) // 4
    total = size + count + cid + dep + flags + sum(struct.unpack_from("<%dI" % words, data)) + sum(data[words * 4:])
    return total % (1 << 32)


# The voxel: channel heads, each channel's compressed bytes, their checksums.
block = struct.pack("<I", len(channels))
for cid, size, kind, data in channels:
    block += struct.pack("<IIHHI", size, len(data) // size, cid, 0, kind | COMPRESSED)
for cid, size, kind, data in channels:
    packed = zlib.compress(data, 9)
    block += struct.pack("<I", len(packed)) + packed
for cid, size, kind, data in channels:
    block += struct.pack("<I", checksum(size, len(data) // size, cid, 0, kind | COMPRESSED, data))

HEADER = 19  # "lmmesh\0", version, index offset
lo = [min(v[k] for v in vertices) for k in range(3)]
hi = [max(v[k] for v in vertices) for k in range(3)]
index = struct.pack("<I", 1) + struct.pack("<Q6fI", HEADER, *lo, *hi, 1) + struct.pack("<I", 0)
with open("knot.lmmesh", "wb") as f:
    f.write(b"lmmesh\0" + struct.pack("<IQ", 4096, HEADER + len(block)) + block + index)
