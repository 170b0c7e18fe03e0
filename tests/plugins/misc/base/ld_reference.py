"""Builds the two scrambled permutation tables from the 48-bit generator and
writes them as little-endian 16-bit words: the base-2 table, then base 3."""
import struct
import sys


def build(base, digits, seed, invert):
    state = seed

    def uniform():
        nonlocal state
        state = (state * 0x5DEECE66D + 11) % (1 << 48)
        return (state >> 18) / float(1 << 30)

    n = base ** digits
    t = [0] * n
    q = [0] * n
    p = list(range(base))
    b = 1
    for _ in range(digits):
        for k in range(b):
            for e in range(base - 1):
                j = min(e + int((base - e) * uniform()), base - 1)
                p[e], p[j] = p[j], p[e]
            for l in range(base):
                q[k + l * b] = p[l] + base * t[k]
        t[: b * base] = q[: b * base]
        b *= base
    if invert:
        inv = [0] * n
        for k, v in enumerate(t):
            inv[v] = k
        t = inv
    return t


def main():
    t2 = build(2, 16, 1, True)
    t3 = build(3, 10, 2, False)
    with open(sys.argv[1], "wb") as f:
        f.write(struct.pack("<%dH" % len(t2), *t2))
        f.write(struct.pack("<%dH" % len(t3), *t3))


if __name__ == "__main__":
    main()
