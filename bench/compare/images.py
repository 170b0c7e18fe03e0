"""Reading the renderers' 8-bit PNG images (no imaging package needed) and
how far two images of the scene are apart."""

import os
import sys

# The tests' own PNG reading, which checks every chunk's CRC.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
import png_read  # noqa: E402


def read_png(path):
    """(width, height, rows): rows of (r, g, b) byte triples. Only what the
    renderers write: 8-bit RGB or RGBA, not interlaced."""
    (width, height, depth, colour, interlace), pixels = png_read.read_png(path)
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(path + ": not 8-bit RGB(A) without interlacing")
    return width, height, [[p[:3] for p in pixels[y * width:(y + 1) * width]] for y in range(height)]


def difference(a, b, tolerance=16):
    """The mean absolute difference per channel (0-255) of two images of one
    size, and the share of pixels where some channel differs by more than
    tolerance."""
    (wa, ha, ra), (wb, hb, rb) = a, b
    if (wa, ha) != (wb, hb):
        raise ValueError("images of different sizes")
    total, off = 0, 0
    for row_a, row_b in zip(ra, rb):
        for pa, pb in zip(row_a, row_b):
            d = [abs(x - y) for x, y in zip(pa, pb)]
            total += sum(d)
            if max(d) > tolerance:
                off += 1
    n = wa * ha
    return total / (3.0 * n), off / float(n)


def mean_in(image, x0, y0, x1, y1):
    """The mean (r, g, b) over the rectangle [x0, x1) x [y0, y1)."""
    _, _, rows = image
    sums, n = [0, 0, 0], 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            for c in range(3):
                sums[c] += rows[y][x][c]
            n += 1
    return [s / float(n) for s in sums]


def read_pfm(path):
    """(width, height, values): a float PFM image as render_bench and
    cycles_room.py write it, colour (PF), little-endian (a negative scale),
    values r, g, b a pixel from the bottom row up."""
    import array
    with open(path, "rb") as f:
        data = f.read()
    head = data.split(b"\n", 3)
    if len(head) != 4 or head[0] != b"PF":
        raise ValueError(path + ": not a colour PFM image")
    width, height = (int(v) for v in head[1].split())
    if float(head[2]) >= 0:
        raise ValueError(path + ": not little-endian")
    values = array.array("f")
    values.frombytes(head[3][:12 * width * height])
    if len(values) != 3 * width * height:
        raise ValueError(path + ": cut short")
    if sys.byteorder != "little":
        values.byteswap()
    return width, height, values


def float_mean(image):
    _, _, v = image
    return sum(v) / len(v)


def relative_rmse(image, reference):
    """The root mean square difference over every pixel and channel, over
    the reference's mean."""
    (w, h, a), (wr, hr, r) = image, reference
    if (w, h) != (wr, hr):
        raise ValueError("images of different sizes")
    return (sum((x - y) ** 2 for x, y in zip(a, r)) / len(r)) ** 0.5 / (sum(r) / len(r))


def region_means(image, columns=4, rows=3):
    """The mean of each of columns x rows equal regions, top row first."""
    w, h, v = image
    out = []
    for ry in range(rows - 1, -1, -1):
        for rx in range(columns):
            total, n = 0.0, 0
            for y in range(ry * h // rows, (ry + 1) * h // rows):
                row = 3 * y * w
                total += sum(v[row + 3 * (rx * w // columns):row + 3 * ((rx + 1) * w // columns)])
                n += 3 * ((rx + 1) * w // columns - rx * w // columns)
            out.append(total / n)
    return out
