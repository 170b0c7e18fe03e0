"""The first amplitudes of the ocean spectrum, from the generator seeded 1,
by the standard library alone; prints C++ initialisers."""
import math
import struct


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


state = 1


def draw():
    global state
    state = (state * 214013 + 2531011) & 0xFFFFFFFF
    return (state >> 16) & 0x7FFF


N, L = 512, 128
A = f32(8e-5)
L2 = (800 / f32(9.81)) ** 2
half = f32(0.70710677)
out = []
for i in range(1):
    for j in range(6):
        kx = f32((i - N // 2) * 2.0 * math.pi / L)
        ky = f32((j - N // 2) * 2.0 * math.pi / L)
        k2 = f32(f32(kx * kx) + f32(ky * ky))
        p = 0.0 if k2 == 0 else A * math.exp(-1 / (L2 * k2)) / (k2 * k2) * math.exp(-math.sqrt(k2))
        while True:
            a = 2.0 * draw() / 32767 - 1
            b = 2.0 * draw() / 32767 - 1
            s = a * a + b * b
            if s < 1:
                break
        f = math.sqrt(-2 * math.log(s) / s)
        out.append((f32(f32(a * f) * half) * math.sqrt(p), f32(f32(b * f) * half) * math.sqrt(p)))
print(L2)
for re, im in out:
    print("{%.17g, %.17g}," % (re, im))
