"""Image files through the core's API. Each format and sample type is written
from a known float image and read back by OpenImageIO's Python module, by
Pillow where it reads the format, by the tests' own OpenEXR reader and by the
core's reader; the expected values come from the rule each type follows.
Failed writes say why and leave nothing; damaged and hostile files fail."""
import os
import pathlib
import resource
import signal
import struct
import sys

import pytest
from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from exr_read import read_exr  # noqa: E402
from image_compare import as_stored, compare, f32, read_oiio  # noqa: E402
from image_driver import SANITIZED, Driver  # noqa: E402
from png_files import chunk  # noqa: E402

# Two tiles across and down, the second ones partial.
W, H = 70, 66


def source(channels):
    """Pixels of the written image, float32 values, top row first. The first
    pixels hold the quantisation's edges; the rest spans -0.5 to 2."""
    edges = [(0.5, 1.0, 0.00390625, 0.99609375), (255 / 256 - 1e-6, 1.5, -0.25, 0.0),
             (0.25, 0.75, 1 / 512, 1.0)]
    pixels = []
    for y in range(H):
        for x in range(W):
            i = y * W + x
            if i < len(edges):
                p = edges[i]
            else:
                # Smooth, so that JPEG keeps it well.
                p = (x / (W - 1) * 2.5 - 0.5, y / (H - 1), (x + y) / (W + H - 2) * 2 - 0.25,
                     x * y / ((W - 1) * (H - 1)))
            pixels.append(tuple(f32(v) for v in p[:channels]) if channels > 1 else (f32(p[1]),))
    return pixels


def raw(tmp_path, pixels, name="pixels.raw"):
    path = tmp_path / name
    path.write_bytes(struct.pack("%df" % (len(pixels) * len(pixels[0])), *[v for p in pixels for v in p]))
    return path


def write(driver, tmp_path, name, pixels, kind="default", tiled=0):
    data = raw(tmp_path, pixels)
    target = tmp_path / name
    return target, driver.ask(f"write {target} {W} {H} {len(pixels[0])} {kind} {tiled} {data}")


# name, file name, sample type, tiled, buffer channels, file channels, stored as, extra readers
CASES = [
    ("PNG", "image.png", "default", 0, 4, 4, "uint8", ["pil"]),
    ("PNG 16-bit", "image.png", "uint16", 0, 4, 4, "uint16", []),
    ("PNG grey", "image.png", "default", 0, 1, 1, "uint8", ["pil"]),
    ("BMP", "image.bmp", "default", 0, 4, 4, "uint8", ["pil"]),
    ("Targa", "image.tga", "default", 0, 4, 4, "uint8", ["pil"]),
    ("Radiance HDR", "image.hdr", "default", 0, 4, 3, "rgbe", []),
    ("Radiance HDR grey", "image.hdr", "default", 0, 1, 3, "rgbe", []),
    ("SGI", "image.sgi", "default", 0, 4, 4, "uint8", ["pil"]),
    ("SGI 16-bit", "image.rgb", "uint16", 0, 4, 4, "uint16", []),
    ("JPEG", "image.jpg", "default", 0, 4, 3, "jpeg", ["pil"]),
    ("JPEG grey", "image.jpeg", "default", 0, 1, 1, "jpeg", ["pil"]),
    ("OpenEXR", "image.exr", "default", 0, 4, 4, "float", ["exr"]),
    ("OpenEXR half tiled", "image.exr", "half", 1, 4, 4, "half", ["exr"]),
    ("OpenEXR grey tiled", "image.exr", "float32", 1, 1, 1, "float", ["exr"]),
    ("SoftImage PIC", "image.pic", "default", 0, 4, 4, "uint8", []),
    ("SoftImage PIC grey", "image.pic", "default", 0, 1, 3, "uint8", []),
    ("TIFF", "image.tif", "default", 0, 4, 4, "uint8", ["pil"]),
    ("TIFF 16-bit tiled", "image.tiff", "uint16", 1, 4, 4, "uint16", []),
    ("TIFF float", "image.tif", "float32", 0, 4, 4, "float", []),
]


def expected(pixels, channels, stored):
    """Per pixel the values the file must hold: levels for integer types,
    floats for the others."""
    out = []
    for p in pixels:
        out.append(as_stored(list(p) * 3 if len(p) == 1 and channels == 3 else p[:channels], stored))
    return out


def read_pil(path):
    with Image.open(path) as image:
        mode = image.mode
        data = list(image.getdata())
    return mode, [list(p) if isinstance(p, tuple) else [p] for p in data]


@pytest.mark.parametrize("name,file,kind,tiled,channels,file_channels,stored,readers", CASES,
                         ids=[c[0] for c in CASES])
def test_written_and_read_back(driver, tmp_path, name, file, kind, tiled, channels, file_channels, stored, readers):
    pixels = source(channels)
    target, answer = write(driver, tmp_path, file, pixels, kind, tiled)
    assert answer == "ok", answer
    want = expected(pixels, file_channels, stored)

    spec, got = read_oiio(target, stored)
    assert (spec.width, spec.height, spec.nchannels) == (W, H, file_channels)
    assert (spec.tile_width > 0) == bool(tiled)
    compare(got, want, stored, "OpenImageIO")

    if "pil" in readers:
        mode, got = read_pil(target)
        if len(got[0]) == file_channels:
            compare(got, want, stored, "Pillow " + mode)
        else:  # Pillow reads this variant without its alpha
            assert len(got[0]) == 3 and file_channels == 4, mode
            compare(got, [p[:3] for p in want], stored, "Pillow " + mode)
    if "exr" in readers:
        exr = read_exr(target)
        assert (exr["width"], exr["height"], exr["tiled"]) == (W, H, bool(tiled))
        names = ["R", "G", "B", "A"][:file_channels] if file_channels > 1 else ["Y"]
        assert exr["types"] == {n: "half" if stored == "half" else "float" for n in names}
        got = [[exr["channels"][n][y][x] for n in names] for y in range(H) for x in range(W)]
        compare(got, want, stored, "own OpenEXR reader")

    # The core's reader: levels over their maximum, RGBA.
    out = tmp_path / "read.raw"
    answer = driver.ask(f"read {target} {out}")
    floats = stored not in ("uint8", "uint16", "jpeg")
    assert answer == f"ok {W} {H} {file_channels} {'float' if floats else 'integer'}", answer
    values = struct.unpack("%df" % (W * H * 4), out.read_bytes())
    top = {"uint8": 255, "jpeg": 255, "uint16": 65535}.get(stored, 1)
    got = []
    for i in range(W * H):
        p = values[4 * i:4 * i + 4]
        q = [p[0]] if file_channels == 1 else list(p[:file_channels])
        got.append([round(v * top) for v in q] if top != 1 else q)
        assert file_channels == 4 or p[3] == 1.0
    compare(got, want, stored, "core reader")
    assert sorted(os.listdir(tmp_path)) == sorted([file, "pixels.raw", "read.raw"])


def test_an_existing_file_is_replaced_whole(driver, tmp_path):
    target = tmp_path / "image.PNG"
    target.write_bytes(b"old")
    pixels = source(3)
    _, answer = write(driver, tmp_path, "image.PNG", pixels)
    assert answer == "ok"
    assert read_pil(target)[1] == expected(pixels, 3, "uint8")
    assert sorted(os.listdir(tmp_path)) == ["image.PNG", "pixels.raw"]


FAILURES = [
    ("unknown extension", "out.xyz", "default", 0, 'unknown image format ".xyz" (known: .png .bmp'),
    ("no extension", "out", "default", 0, "the file name has no image extension"),
    ("only an extension", ".png", "default", 0, "the file name has no image extension"),
    ("missing folder", "missing/out.png", "default", 0, 'no such folder "{dir}/missing"'),
    ("read-only folder", "locked/out.exr", "default", 0, 'cannot write in the folder "{dir}/locked": Permission'),
    ("a folder in the way", "taken.png", "default", 0, '"{dir}/taken.png" is a folder'),
    ("16-bit JPEG", "out.jpg", "uint16", 0, "the JPEG format has no 16-bit samples"),
    ("half TIFF", "out.tif", "half", 0, "the TIFF format has no half float samples"),
    ("tiled PNG", "out.png", "default", 1, "the PNG format has no tiles"),
]


@pytest.mark.parametrize("name,file,kind,tiled,reason", FAILURES, ids=[f[0] for f in FAILURES])
def test_a_write_that_cannot_be_made_says_why_and_leaves_nothing(driver, tmp_path, name, file, kind, tiled, reason):
    (tmp_path / "locked").mkdir(mode=0o555)
    (tmp_path / "taken.png").mkdir()
    data = raw(tmp_path, source(4))
    target = tmp_path / file
    want = "error " + reason.format(dir=tmp_path)
    assert driver.ask(f"canwrite {target} {kind} {tiled}").startswith(want)
    assert driver.ask(f"write {target} {W} {H} 4 {kind} {tiled} {data}").startswith(want)
    assert sorted(os.listdir(tmp_path)) == ["locked", "pixels.raw", "taken.png"]
    assert os.listdir(tmp_path / "locked") == [] and os.listdir(tmp_path / "taken.png") == []


def test_a_full_disk_keeps_the_old_file_and_leaves_no_part(tmp_path):
    # A file size limit stands in for the full disk: the write fails part way.
    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

    target = tmp_path / "image.exr"
    target.write_bytes(b"old")
    data = raw(tmp_path, source(4))
    d = Driver(preexec=small_files)
    try:
        answer = d.ask(f"write {target} {W} {H} 4 float32 0 {data}")
    finally:
        d.close()
    assert answer == "error cannot write the file: File too large"
    assert target.read_bytes() == b"old"
    assert sorted(os.listdir(tmp_path)) == ["image.exr", "pixels.raw"]


def huge_header(ext, data):
    """The valid file `data` with a header that asks for some 60000 x 60000
    pixels (the formats' own largest where smaller)."""
    b = bytearray(data)
    if ext == "png":
        ihdr = b[16:29]
        ihdr[0:8] = struct.pack(">II", 60000, 60000)
        return bytes(b[:8]) + chunk(b"IHDR", bytes(ihdr)) + bytes(b[33:])
    if ext == "bmp":
        b[18:26] = struct.pack("<ii", 60000, 60000)
    elif ext == "tga":
        b[12:16] = struct.pack("<HH", 65535, 65535)
    elif ext == "sgi":
        b[6:10] = struct.pack(">HH", 65535, 65535)
    elif ext == "pic":
        b[92:96] = struct.pack(">HH", 65535, 65535)
    elif ext == "hdr":
        return bytes(b).replace(b"-Y %d +X %d" % (H, W), b"-Y 60000 +X 60000")
    elif ext == "jpg":
        at = b.index(b"\xff\xc0")
        b[at + 5:at + 9] = struct.pack(">HH", 60000, 60000)
    elif ext == "exr":
        at = b.index(b"dataWindow\0box2i\0") + 21
        b[at:at + 16] = struct.pack("<iiii", 0, 0, 59999, 59999)
    elif ext == "tif":
        (ifd,) = struct.unpack("<I", b[4:8])
        (count,) = struct.unpack("<H", b[ifd:ifd + 2])
        for k in range(count):
            e = ifd + 2 + 12 * k
            tag, kind = struct.unpack("<HH", b[e:e + 4])
            if tag in (256, 257):
                b[e + 8:e + 12] = struct.pack("<H", 60000) + b"\0\0" if kind == 3 else struct.pack("<I", 60000)
    return bytes(b)


MAIN = ["png", "bmp", "tga", "hdr", "sgi", "jpg", "exr", "pic", "tif"]


def test_damaged_and_hostile_files_fail_with_a_reason(damaged_driver, tmp_path):
    d = damaged_driver
    pixels = source(4)
    files = {}
    for ext in MAIN:
        target, answer = write(d, tmp_path, "whole." + ext, pixels)
        assert answer == "ok", (ext, answer)
        files[ext] = target.read_bytes()
    # The codec's readers are loaded; from here on the driver may have a
    # little more memory than it holds, far less than any of the hostile
    # headers asks for (the sanitizer's runtime reserves far more).
    assert d.ask(f"read {tmp_path / 'whole.bmp'} {tmp_path / 'out.raw'}").startswith("ok")
    if not SANITIZED:
        assert d.ask("limit 256") == "ok"
    for ext, data in files.items():
        cases = {"half": data[:len(data) // 2], "most": data[:len(data) * 9 // 10], "header": data[:40],
                 "huge": huge_header(ext, data), "empty": b""}
        for what, body in cases.items():
            path = tmp_path / f"{what}.{ext}"
            path.write_bytes(body)
            answer = d.ask(f"read {path} {tmp_path / 'out.raw'}")
            assert answer.startswith("error "), (ext, what, answer)
            if what == "huge":
                assert "too large" in answer, (ext, answer)
            elif what == "empty":
                assert answer == "error not an image of a known format" or ext == "tga", answer
    text = tmp_path / "notes.png"
    text.write_text("not an image at all")
    assert d.ask(f"read {text} {tmp_path / 'out.raw'}") == "error not an image of a known format"
    assert d.ask(f"read {tmp_path / 'gone.exr'} x") == "error cannot open the file: No such file or directory"
