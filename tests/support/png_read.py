"""PNG images decoded with zlib and struct alone: the independent reading of
what the frame buffer writes, shared by the tests and the benchmarks."""
import itertools
import operator
import struct
import zlib

_BYTE = (255).__and__


def _unfilter(f, line, prev, bpp):
    """Row line (a bytearray, its filter byte taken off) restored in place
    from the row above, prev, by its filter type f."""
    n = len(line)
    if f == 1:  # Sub: a running sum in each of the bpp interleaved bytes
        for k in range(bpp):
            line[k::bpp] = bytes(map(_BYTE, itertools.accumulate(line[k::bpp])))
    elif f == 2:  # Up
        line[:] = bytes(map(_BYTE, map(operator.add, line, prev)))
    elif f == 3:  # Average
        for i in range(bpp):
            line[i] = (line[i] + (prev[i] >> 1)) & 255
        for i in range(bpp, n):
            line[i] = (line[i] + ((line[i - bpp] + prev[i]) >> 1)) & 255
    elif f == 4:  # Paeth; with no left neighbour the predictor is the byte above
        for i in range(bpp):
            line[i] = (line[i] + prev[i]) & 255
        for i in range(bpp, n):
            a, b, c = line[i - bpp], prev[i], prev[i - bpp]
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - c - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else (b if pb <= pc else c))) & 255
    else:
        assert f == 0, "filter type %d" % f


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
    assert depth == 8
    # Grey, grey and alpha, RGB, RGBA.
    bpp = {0: 1, 4: 2, 2: 3, 6: 4}[colour]
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        _unfilter(raw[y * (stride + 1)], line, prev, bpp)
        rows.append(bytes(line))
        prev = line
    image = b"".join(rows)
    pixels = list(zip(*(image[k::bpp] for k in range(bpp))))
    return (w, h, depth, colour, interlace), pixels
