"""The GI engine's path generator written from its definition: prints the
first values drawn after seeding with the integer argument."""
import math
import struct
import sys


def step(v):
    x = (v * 0x5DEECE66D + 11) % 2**64
    signed = x - 2**64 if x >= 2**63 else x
    last = math.sin(float(signed >> 16))
    bits = struct.unpack("<Q", struct.pack("<d", last))[0]
    return (x + (bits >> 32)) % 2**48


state = step(int(sys.argv[1]) % 2**64)
for _ in range(int(sys.argv[2])):
    state = step(state)
    print(repr((state >> 18) / 2**30))
