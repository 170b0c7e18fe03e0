"""Reading back what the core's image writer wrote: the values each sample
type must hold and their comparison, and OpenImageIO's reading of a file as
the samples stored."""
import math
import struct

import numpy
import OpenImageIO as oiio


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def half(v):
    return struct.unpack("e", struct.pack("e", v))[0]


def level(v, bits):
    top = 1 << bits
    return min(top - 1, math.floor(min(max(v, 0.0), 1.0) * top))


def as_stored(values, stored):
    """The values a file of sample type `stored` holds for the floats
    written: levels for the integer types, floats for the others (RGBE keeps
    no negatives)."""
    if stored in ("uint8", "jpeg"):
        return [level(v, 8) for v in values]
    if stored == "uint16":
        return [level(v, 16) for v in values]
    if stored == "half":
        return [half(v) for v in values]
    if stored == "rgbe":
        return [max(v, 0.0) for v in values]
    return list(values)


def compare(got, want, stored, what):
    """got, want: per pixel lists. Exact, but for JPEG (lossy) and RGBE (an
    8-bit mantissa shared by the three components)."""
    assert len(got) == len(want), what
    if stored == "jpeg":
        errors = sorted(abs(g - w) for gp, wp in zip(got, want) for g, w in zip(gp, wp))
        assert sum(errors) / len(errors) < 2.0 and errors[len(errors) * 95 // 100] <= 4, (what, errors[-10:])
        return
    for i, (gp, wp) in enumerate(zip(got, want)):
        assert len(gp) == len(wp), what
        if stored == "rgbe":
            tolerance = max(wp) / 128 + 1e-30
            assert all(abs(g - w) <= tolerance for g, w in zip(gp, wp)), (what, i, gp, wp)
        else:
            assert list(gp) == list(wp), (what, i, gp, wp)


def read_oiio(path, stored):
    """(spec, per pixel lists) of the samples as stored, read as the type
    `stored` names: unassociated alpha is not multiplied in."""
    config = oiio.ImageSpec()
    config.attribute("oiio:UnassociatedAlpha", 1)
    image = oiio.ImageInput.open(str(path), config)
    assert image, oiio.geterror()
    spec = image.spec()
    native = {"uint8": oiio.UINT8, "jpeg": oiio.UINT8, "uint16": oiio.UINT16}.get(stored, oiio.FLOAT)
    pixels = image.read_image(native)
    image.close()
    data = numpy.asarray(pixels).reshape(spec.height, spec.width, spec.nchannels)
    return spec, [[v.item() for v in data[y, x]] for y in range(spec.height) for x in range(spec.width)]
