"""PNG files made with zlib and struct alone, and the values a reader must
give for them: every colour type and bit depth, palettes with and without
transparency, interlacing, and the colour chunks a reader leaves out of the
values."""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Samples a pixel of each colour type: grey, RGB, palette, grey and alpha, RGBA.
SAMPLES = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
# Adam7: the passes' first column and row and their steps.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def chunks(data):
    """(offset, kind, body) of each chunk of a PNG file."""
    pos, out = 8, []
    while pos + 8 <= len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        out.append((pos, data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    return out


def pack_row(samples, depth):
    """A row of samples in bytes: packed below 8 bits, big-endian at 16."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    per = 8 // depth
    out = bytearray((len(samples) + per - 1) // per)
    for i, s in enumerate(samples):
        out[i // per] |= s << (8 - depth * (i % per + 1))
    return bytes(out)


def filtered(rows, bpp):
    """The rows with PNG's five filters in turn, each byte predicted from
    its left, upper and upper-left neighbours."""
    out, prev = b"", None
    for y, row in enumerate(rows):
        kind = y % 5
        up = prev if prev is not None else bytes(len(row))
        line = bytearray([kind])
        for i, v in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = up[i]
            c = up[i - bpp] if i >= bpp else 0
            if kind == 1:
                v -= a
            elif kind == 2:
                v -= b
            elif kind == 3:
                v -= (a + b) // 2
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                v -= a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            line.append(v & 255)
        out += bytes(line)
        prev = row
    return out


def image_data(samples, w, h, depth, colour, interlaced):
    """The zlib stream of the image: samples[y][x] is a pixel's tuple."""
    n = SAMPLES[colour]
    bpp = max(1, n * depth // 8)
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    raw = b""
    for x0, y0, dx, dy in passes:
        xs, ys = range(x0, w, dx), range(y0, h, dy)
        if len(xs) and len(ys):
            raw += filtered([pack_row([s for x in xs for s in samples[y][x]], depth) for y in ys], bpp)
    return zlib.compress(raw)


def make_png(w, h, depth, colour, interlaced=False, palette=None, trns=None, extra=b"", idat_parts=1):
    """A PNG of a pattern that spans every level of the depth, and the values
    a reader gives: (channels, per pixel float lists)."""
    top = (1 << depth) - 1
    n = SAMPLES[colour]
    entries = len(palette) if palette else 0
    samples = []
    for y in range(h):
        row = []
        for x in range(w):
            i = y * w + x
            if colour == 3:
                row.append((i * 7 % entries,))
            else:
                row.append(tuple((i * 37 + c * 101 + (i * i >> 3)) % (top + 1) if c or i else top for c in range(n)))
        samples.append(row)
    if trns is not None and colour != 3:  # some pixels of the transparent colour
        samples[0][1] = samples[h - 1][w - 1] = trns if isinstance(trns, tuple) else (trns,)
    body = image_data(samples, w, h, depth, colour, interlaced)
    step = max(1, -(-len(body) // idat_parts))
    parts = [body[i:i + step] for i in range(0, len(body), step)]
    data = (SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, int(interlaced))) + extra +
            (chunk(b"PLTE", bytes(v for p in palette for v in p)) if palette else b"") +
            (chunk(b"tRNS", trns_body(colour, trns, depth)) if trns is not None else b"") +
            b"".join(chunk(b"IDAT", p) for p in parts) + chunk(b"IEND", b""))
    return data, expected_values(samples, colour, depth, palette, trns)


def trns_body(colour, trns, depth):
    if colour == 3:
        return bytes(trns)
    return b"".join(struct.pack(">H", v) for v in (trns if isinstance(trns, tuple) else (trns,)))


def expected_values(samples, colour, depth, palette, trns):
    """Each pixel's values over the level's maximum: palettes become RGB
    (RGBA with tRNS), a tRNS colour becomes an alpha channel."""
    top = (1 << depth) - 1
    out = []
    for row in samples:
        for p in row:
            if colour == 3:
                rgb = palette[p[0]]
                alpha = () if trns is None else ((trns[p[0]] if p[0] < len(trns) else 255),)
                out.append([v / 255 for v in rgb + alpha])
            else:
                values = [v / top for v in p]
                if trns is not None:
                    key = trns if isinstance(trns, tuple) else (trns,)
                    values.append(0.0 if tuple(p) == key else 1.0)
                out.append(values)
    return out


def palette_of(n):
    return [((i * 53) % 256, (i * 97 + 11) % 256, (255 - i * 5) % 256) for i in range(n)]


# name: arguments of make_png. Sizes are odd, so that packed rows end mid-byte
# and every Adam7 pass has a partial column; the first pixel of the pattern
# holds the level's maximum.
def flavours():
    grey16_key = 1234
    table = {}
    for depth in (1, 2, 4, 8, 16):
        table[f"grey {depth}-bit"] = dict(w=13, h=11, depth=depth, colour=0)
    for depth in (1, 2, 4, 8):
        n = 1 << depth
        table[f"palette {depth}-bit"] = dict(w=13, h=11, depth=depth, colour=3, palette=palette_of(n))
    for depth in (8, 16):
        table[f"RGB {depth}-bit"] = dict(w=13, h=11, depth=depth, colour=2)
        table[f"grey and alpha {depth}-bit"] = dict(w=13, h=11, depth=depth, colour=4)
        table[f"RGBA {depth}-bit"] = dict(w=13, h=11, depth=depth, colour=6)
        table[f"RGBA {depth}-bit interlaced"] = dict(w=13, h=11, depth=depth, colour=6, interlaced=True)
    table["grey 2-bit interlaced"] = dict(w=13, h=11, depth=2, colour=0, interlaced=True)
    table["palette 4-bit interlaced with tRNS"] = dict(w=13, h=11, depth=4, colour=3, interlaced=True,
                                                        palette=palette_of(16), trns=[255, 0, 128, 7])
    table["palette 8-bit with tRNS"] = dict(w=13, h=11, depth=8, colour=3, palette=palette_of(200),
                                            trns=[(i * 29) % 256 for i in range(150)])
    table["grey 8-bit with tRNS"] = dict(w=13, h=11, depth=8, colour=0, trns=0)
    table["grey 16-bit with tRNS"] = dict(w=13, h=11, depth=16, colour=0, trns=grey16_key)
    table["RGB 8-bit with tRNS"] = dict(w=13, h=11, depth=8, colour=2, trns=(0, 101, 202))
    table["RGB 16-bit with gAMA, cHRM, sRGB, sBIT, bKGD, pHYs and text"] = dict(
        w=13, h=11, depth=16, colour=2,
        extra=(chunk(b"gAMA", struct.pack(">I", 45455)) + chunk(b"cHRM", struct.pack(">8I", *range(8))) +
               chunk(b"sRGB", b"\0") + chunk(b"sBIT", b"\x05\x06\x05") + chunk(b"pHYs", struct.pack(">IIB", 1, 1, 0)) +
               chunk(b"tEXt", b"Comment\0made by hand")))
    table["RGBA 8-bit with iCCP and gAMA 1.0, IDAT in 3 chunks"] = dict(
        w=13, h=11, depth=8, colour=6, idat_parts=3,
        extra=chunk(b"gAMA", struct.pack(">I", 100000)) + chunk(b"iCCP", b"own\0\0" + zlib.compress(b"\0" * 300)))
    table["grey 4-bit 1 x 1"] = dict(w=1, h=1, depth=4, colour=0)
    table["palette 1-bit interlaced 1 x 9"] = dict(w=1, h=9, depth=1, colour=3, interlaced=True, palette=palette_of(2))
    return table
