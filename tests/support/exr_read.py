"""OpenEXR files decoded with struct and zlib (and numpy for the ZIP
predictor's running sum): single-part scan-line or one-level tiled images,
uncompressed or ZIP compressed, half, float or unsigned int channels. The
independent reading of what the core writes."""
import struct
import zlib

import numpy

COMPRESSION = {0: "none", 2: "zips", 3: "zip"}
LINES = {"none": 1, "zips": 1, "zip": 16}
SAMPLE = {0: ("I", 4), 1: ("e", 2), 2: ("f", 4)}  # uint, half, float


def _header(data):
    assert data[:4] == b"\x76\x2f\x31\x01", "not an OpenEXR file"
    flags = struct.unpack("<I", data[4:8])[0]
    assert not flags & 0x1800, "deep or multi-part file"
    pos, attrs = 8, {}
    while data[pos] != 0:
        end = data.index(b"\0", pos)
        name = data[pos:end].decode()
        tend = data.index(b"\0", end + 1)
        kind = data[end + 1:tend].decode()
        (size,) = struct.unpack("<i", data[tend + 1:tend + 5])
        attrs[name] = (kind, data[tend + 5:tend + 5 + size])
        pos = tend + 5 + size
    return attrs, pos + 1, bool(flags & 0x200)


def _channels(value):
    out, pos = [], 0
    while value[pos] != 0:
        end = value.index(b"\0", pos)
        name = value[pos:end].decode()
        ptype, _, _, xs, ys = struct.unpack("<iB3sii", value[end + 1:end + 17])
        assert xs == 1 and ys == 1, "subsampled channel"
        out.append((name, ptype))
        pos = end + 17
    return out


def _unzip(block, raw_size):
    if len(block) == raw_size:
        return block  # stored as it is: compression did not help
    # The predictor: t[i] = t[i - 1] + d[i] - 128 (mod 256), so t[i] is the
    # running sum of d less 128 i, and 128 i is 128 on odd i, 0 on even.
    t = numpy.frombuffer(zlib.decompress(block), dtype=numpy.uint8).cumsum(dtype=numpy.uint8)
    t[1::2] ^= 0x80
    t = t.tobytes()
    half = (len(t) + 1) // 2
    out = bytearray(len(t))
    out[0::2] = t[:half]
    out[1::2] = t[half:]
    return bytes(out)


def read_exr(path):
    """{'width', 'height', 'tiled', 'compression', 'types': {name: 'half'|...},
    'channels': {name: [rows top first of values]}}."""
    data = open(path, "rb").read()
    attrs, pos, tiled = _header(data)
    channels = _channels(attrs["channels"][1])
    compression = COMPRESSION[attrs["compression"][1][0]]
    x0, y0, x1, y1 = struct.unpack("<iiii", attrs["dataWindow"][1])
    width, height = x1 - x0 + 1, y1 - y0 + 1
    planes = {name: [[None] * width for _ in range(height)] for name, _ in channels}

    def fill(block, ys, xa, xb):
        # Lines of the block, each line the channels in name order.
        n = xb - xa
        at = 0
        for y in ys:
            for name, ptype in channels:
                code, size = SAMPLE[ptype]
                values = struct.unpack("<%d%s" % (n, code), block[at:at + n * size])
                planes[name][y][xa:xb] = values
                at += n * size

    pixel_bytes = sum(SAMPLE[t][1] for _, t in channels)
    if tiled:
        tw, th, mode = struct.unpack("<IIB", attrs["tiles"][1])
        assert mode & 0xF == 0, "tile levels"
        nx, ny = -(-width // tw), -(-height // th)
        offsets = struct.unpack("<%dQ" % (nx * ny), data[pos:pos + 8 * nx * ny])
        for off in offsets:
            tx, ty, lx, ly, size = struct.unpack("<iiiii", data[off:off + 20])
            assert lx == 0 and ly == 0
            xa, ya = tx * tw, ty * th
            xb, yb = min(width, xa + tw), min(height, ya + th)
            raw = (xb - xa) * (yb - ya) * pixel_bytes
            block = data[off + 20:off + 20 + size]
            fill(_unzip(block, raw) if compression != "none" else block, range(ya, yb), xa, xb)
    else:
        lines = LINES[compression]
        count = -(-height // lines)
        offsets = struct.unpack("<%dQ" % count, data[pos:pos + 8 * count])
        for off in offsets:
            y, size = struct.unpack("<ii", data[off:off + 8])
            ya = y - y0
            yb = min(height, ya + lines)
            raw = (yb - ya) * width * pixel_bytes
            block = data[off + 8:off + 8 + size]
            fill(_unzip(block, raw) if compression != "none" else block, range(ya, yb), 0, width)
    names = {0: "uint", 1: "half", 2: "float"}
    return {"width": width, "height": height, "tiled": tiled, "compression": compression,
            "types": {name: names[t] for name, t in channels}, "channels": planes}
