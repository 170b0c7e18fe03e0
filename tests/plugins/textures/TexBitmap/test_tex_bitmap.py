"""TexBitmap over the core's bitmap buffer on a 4 x 4 RGBA PNG written here
with zlib and struct: pixel centres give the pixels' bytes / 255, invert
gives 1 - x, tiling repeats the image and the bounds are the bytes' range."""
import os
import struct
import subprocess
import zlib

import pytest

DRIVER = os.environ["TEX_BITMAP_DRIVER"]

# Top row first, as the file stores it; (r, g, b, a) bytes.
PIXELS = [[(17 * x + 40 * y, 255 - 60 * x, 13 * (x + y) + 7, 255 - 31 * x - 17 * y) for x in range(4)]
          for y in range(4)]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def rgba_png(rows):
    raw = b"".join(b"\0" + bytes(sum(row, ())) for row in rows)
    ihdr = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


@pytest.fixture
def image(tmp_path):
    path = tmp_path / "four.png"
    path.write_bytes(rgba_png(PIXELS))
    return path


def run(path, commands, tile=1, invert=0):
    out = subprocess.run([DRIVER, str(path), str(tile), str(invert)], input="\n".join(commands) + "\n",
                         capture_output=True, text=True, check=True, timeout=60).stdout
    return [[float(w) for w in line.split()] for line in out.splitlines()]


def centre(x, y):
    """uv of pixel (x, y), counted from the top left; uv (0, 0) is the lower left."""
    return (x + 0.5) / 4, 1 - (y + 0.5) / 4


@pytest.mark.parametrize("invert", [0, 1])
def test_pixel_centres_give_the_bytes(image, invert):
    cells = [(x, y) for y in range(4) for x in range(4)]
    got = run(image, [f"color {centre(x, y)[0]!r} {centre(x, y)[1]!r}" for x, y in cells], invert=invert)
    for (x, y), colour in zip(cells, got):
        want = [b / 255 for b in PIXELS[y][x]]
        if invert:
            want = [1 - w for w in want]
        assert colour == pytest.approx(want, abs=1e-6), (x, y)


def test_tiling_repeats_the_image(image):
    u, v = centre(0, 2)
    got = run(image, [f"color {u} {v}", f"color {u + 1} {v}", f"color {u - 2} {v + 1}"], tile=1)
    assert got[1] == pytest.approx(got[0], abs=1e-6)
    assert got[2] == pytest.approx(got[0], abs=1e-6)


def test_bounds_are_the_range_of_the_bytes(image):
    lo, hi = run(image, ["bounds"])
    for c in range(4):
        values = [PIXELS[y][x][c] / 255 for y in range(4) for x in range(4)]
        assert lo[c] == pytest.approx(min(values), abs=1e-6)
        assert hi[c] == pytest.approx(max(values), abs=1e-6)
