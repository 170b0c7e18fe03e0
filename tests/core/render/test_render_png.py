"""The frame buffer's PNG, decoded with zlib and struct alone."""
import os
import struct
import subprocess
import zlib

import pytest

DRIVER = os.environ.get("RENDER_PNG_DRIVER", "")


def run(path, w, h, rgb):
    out = subprocess.run([DRIVER, str(path), str(w), str(h)] + [repr(v) for v in rgb],
                         check=True, capture_output=True, text=True).stdout
    lines = out.splitlines()
    return lines[0] == "1", lines[1:]


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks = 8, []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert crc == zlib.crc32(kind + body) & 0xFFFFFFFF
        chunks.append((kind, body))
        pos += 12 + length
    assert chunks[0][0] == b"IHDR" and chunks[-1][0] == b"IEND"
    w, h, depth, colour, comp, filt, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    raw = zlib.decompress(b"".join(b for k, b in chunks if k == b"IDAT"))
    bpp = 3 if colour == 2 else 4
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    pixels = [tuple(r[x * bpp:(x + 1) * bpp]) for r in rows for x in range(w)]
    return (w, h, depth, colour, interlace), pixels


@pytest.mark.parametrize("rgb,want", [
    ((0.4, 0.8, 1.2), (102, 204, 255)),
    ((0.5, 0.0, -1.0), (128, 0, 0)),
    ((0.00390625, 0.99, 1.0), (1, 253, 255)),
])
def test_background_quantised_to_8_bits(tmp_path, rgb, want):
    target = tmp_path / "image.png"
    ok, messages = run(target, 64, 48, rgb)
    assert ok and messages == []
    header, pixels = read_png(target)
    assert header == (64, 48, 8, 2, 0)
    assert set(pixels) == {want}
    assert os.listdir(tmp_path) == ["image.png"]


def test_save_replaces_an_existing_file(tmp_path):
    target = tmp_path / "image.PNG"
    target.write_bytes(b"old")
    ok, _ = run(target, 3, 2, (1.0, 1.0, 1.0))
    assert ok
    assert read_png(target)[1] == [(255, 255, 255)] * 6
    assert os.listdir(tmp_path) == ["image.PNG"]


@pytest.mark.parametrize("name", ["image.jpg", "image", "png", "missing/dir/image.png"])
def test_unsupported_or_unwritable_target_fails_with_a_warning(tmp_path, name):
    target = tmp_path / name
    ok, messages = run(target, 4, 4, (0.5, 0.5, 0.5))
    assert not ok
    assert len(messages) == 1 and messages[0].startswith("19998 Cannot save")
    assert os.listdir(tmp_path) == []
