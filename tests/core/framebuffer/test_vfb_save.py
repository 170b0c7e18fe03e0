"""The frame buffer's image saved in each format with its options and read
back by OpenImageIO's Python module and the tests' own OpenEXR reader: float
files hold the values put in, integer files their colour mapping (linear,
times 2) quantised; the coverage goes along as it is, or to a file of its
own."""
import os
import pathlib
import struct
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from exr_read import read_exr  # noqa: E402
from image_compare import as_stored, compare, f32, read_oiio  # noqa: E402

DRIVER = os.environ["VFB_SAVE_DRIVER"]
W, H = 48, 40


def source():
    """RGBA pixels put in: colours from -0.5 to 2 (unclamped, some past the
    mapping's clamp), coverage in 256ths, which pass the frame buffer's
    transparency and back exactly."""
    out = []
    for y in range(H):
        for x in range(W):
            out.append((f32(x / (W - 1) * 2.5 - 0.5), f32(y / (H - 1) * 0.6), f32((x + y) / (W + H - 2) - 0.1),
                        ((x * 7 + y * 3) % 257) / 256))
    return out


@pytest.fixture(scope="module")
def driver(tmp_path_factory):
    folder = tmp_path_factory.mktemp("pixels")
    data = folder / "pixels.raw"
    data.write_bytes(struct.pack("%df" % (W * H * 4), *[v for p in source() for v in p]))
    proc = subprocess.Popen([DRIVER, str(data), str(W), str(H)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)

    def ask(line, lines=1):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()
        return [proc.stdout.readline().rstrip("\n") for _ in range(lines)]

    yield ask
    proc.stdin.close()
    assert proc.wait(timeout=60) == 0


def want(stored, channels, alpha_only=False):
    """Per pixel: the colour (mapped and quantised for integer files) and,
    with four channels, the coverage; alpha_only: the coverage as grey, in
    `channels` components."""
    out = []
    for r, g, b, a in source():
        if alpha_only:
            p = [a] * channels
        else:
            p = [r, g, b, a][:channels]
            if stored in ("uint8", "uint16", "jpeg"):
                p = [2 * v for v in p[:3]] + p[3:]
        out.append(as_stored(p, stored))
    return out


# file, sample type, tiled, separate alpha, stored as, file channels, alpha file channels
CASES = [
    ("out.png", "default", 0, 0, "uint8", 4, 0),
    ("out.png", "uint16", 0, 0, "uint16", 4, 0),
    ("out.bmp", "default", 0, 0, "uint8", 4, 0),
    ("out.tga", "default", 0, 0, "uint8", 4, 0),
    ("out.sgi", "default", 0, 0, "uint8", 4, 0),
    ("out.pic", "default", 0, 0, "uint8", 4, 0),
    ("out.tif", "uint16", 1, 0, "uint16", 4, 0),
    ("out.exr", "default", 0, 0, "float", 4, 0),
    ("raw.exr", "half", 1, 0, "half", 4, 0),
    ("out.hdr", "default", 0, 0, "rgbe", 3, 0),
    ("out.exr", "default", 0, 1, "float", 3, 1),
    ("out.jpg", "default", 0, 1, "jpeg", 3, 1),
    ("out.hdr", "default", 0, 1, "rgbe", 3, 3),
    ("out.tif", "default", 0, 1, "uint8", 3, 1),
]


@pytest.mark.parametrize("file,kind,tiled,separate,stored,channels,alpha_channels", CASES,
                         ids=[f"{c[0]} {c[1]}{' tiled' if c[2] else ''}{' separate alpha' if c[3] else ''}"
                              for c in CASES])
def test_saved_image_reads_back(driver, tmp_path, file, kind, tiled, separate, stored, channels, alpha_channels):
    target = tmp_path / file
    assert driver(f"save {target} {kind} {tiled} {separate}") == ["ok"]
    spec, got = read_oiio(target, stored)
    assert (spec.width, spec.height, spec.nchannels, spec.tile_width > 0) == (W, H, channels, bool(tiled))
    compare(got, want(stored, channels), stored, file)
    if stored in ("float", "half"):
        exr = read_exr(target)
        names = ["R", "G", "B", "A"][:channels]
        assert exr["tiled"] == bool(tiled) and sorted(exr["types"]) == sorted(names)
        got = [[exr["channels"][n][y][x] for n in names] for y in range(H) for x in range(W)]
        compare(got, want(stored, channels), stored, "own OpenEXR reader")
    files = [file]
    if separate:
        name, ext = os.path.splitext(file)
        alpha = tmp_path / f"{name}.alpha{ext}"
        files.append(alpha.name)
        spec, got = read_oiio(alpha, stored)
        assert (spec.width, spec.height, spec.nchannels) == (W, H, alpha_channels)
        compare(got, want(stored, alpha_channels, alpha_only=True), stored, alpha.name)
        if ext == ".exr":
            exr = read_exr(alpha)
            assert exr["types"] == {"Y": "float"}
            got = [[exr["channels"]["Y"][y][x]] for y in range(H) for x in range(W)]
            compare(got, want(stored, 1, alpha_only=True), stored, "own OpenEXR reader")
    assert sorted(os.listdir(tmp_path)) == sorted(files)


@pytest.mark.parametrize("file,kind,tiled,separate,reason", [
    ("out.lmimg", "default", 1, 0, 'unknown image format ".lmimg"'),
    ("out.png", "default", 1, 0, "the PNG format has no tiles"),
    ("missing/out.exr", "default", 0, 1, 'no such folder "{dir}/missing"'),
])
def test_a_save_that_cannot_be_made_says_why(driver, tmp_path, file, kind, tiled, separate, reason):
    (answer,) = driver(f"save {tmp_path / file} {kind} {tiled} {separate}")
    assert answer.startswith("error " + reason.format(dir=tmp_path)), answer
    assert os.listdir(tmp_path) == []


def test_the_plain_save_warns_with_the_reason(driver, tmp_path):
    target = tmp_path / "out.gif"
    answer = driver(f"plain {target}", 2)
    assert answer[0] == "0"
    assert answer[1].startswith(f'19998 Cannot save "{target}": unknown image format ".gif" (known: .png'), answer
    assert driver(f"plain {tmp_path / 'out.jpeg'}") == ["1"]
