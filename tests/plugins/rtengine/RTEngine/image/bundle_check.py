"""Reads the sample bundles a slave sent (17-byte items: pixel x and y as
u16, the colour as three f32, the level byte; little-endian) with struct
alone: every item of a full level names a pixel of the width x height
image, every preview item (level byte 0x80 and up) a pixel of the image's
8 x 8 tiles, whose samples fall anywhere in a partial edge tile; each
carries a finite, non-negative colour. Exits non-zero on the first fault."""

import math
import struct
import sys

ITEM = struct.Struct("<HH3fB")


def main(path, width, height):
    data = open(path, "rb").read()
    if not data or len(data) % ITEM.size:
        sys.exit("%d bytes are no whole number of %d-byte items" % (len(data), ITEM.size))
    lit = full = 0
    tiled = ((width + 7) // 8 * 8, (height + 7) // 8 * 8)
    for x, y, r, g, b, level in ITEM.iter_unpack(data):
        w, h = tiled if level & 0x80 else (width, height)
        if x >= w or y >= h:
            sys.exit("item at (%d, %d), level byte %#x, outside %d x %d" % (x, y, level, w, h))
        full += not level & 0x80
        for c in (r, g, b):
            if not math.isfinite(c) or c < 0.0:
                sys.exit("item at (%d, %d) has colour %r" % (x, y, (r, g, b)))
        lit += r > 0.0
    if not lit:
        sys.exit("no item shows the light")
    if not full:
        sys.exit("no item of a full level")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
