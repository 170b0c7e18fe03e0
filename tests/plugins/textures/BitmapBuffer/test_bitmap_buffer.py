"""The core's bitmap buffer on small PNG files written here with zlib and
struct: lookups at pixel centres, tiling, bounds, size, filtering, the
PNG colour types, interlacing, files that cannot be read and images whose
memory cannot be had; then the other formats, written by Pillow, by
OpenImageIO's Python module and (SoftImage PIC) here, whole and cut short."""
import os
import pathlib
import struct
import subprocess
import sys
import zlib

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "support"))
from probe_server import serving  # noqa: E402

DRIVER = os.environ["BITMAP_BUFFER_DRIVER"]
SANITIZED = os.environ.get("SANITIZED") == "ON"

# Top row first, as the file stores it; (r, g, b, a) in 8 bits.
TOP = [(255, 0, 0, 255), (0, 255, 0, 128)]
BOTTOM = [(0, 0, 255, 0), (64, 128, 192, 255)]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, colour_type, rows, extra=b""):
    """rows: the packed bytes of each row, without the filter byte."""
    raw = b"".join(b"\0" + r for r in rows)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def adam7_png(width, height, rows):
    """rows: (r, g, b, a) tuples of each row, top first; 8-bit RGBA,
    interlaced: the seven passes one after the other, empty ones left out."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            line = [rows[y][x] for x in range(x0, width, dx)]
            if line:
                raw += b"\0" + bytes(sum(line, ()))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def rgba_png():
    return png(2, 2, 8, 6, [bytes(sum(TOP, ())), bytes(sum(BOTTOM, ()))])


_server = None


@pytest.fixture(scope="module", autouse=True)
def server():
    """The driver, started once with its plug-in's library; each run is a
    process of its own forked from it."""
    global _server
    for _server in serving("BITMAP_BUFFER_DRIVER"):
        yield _server
    _server = None


def run(path, commands, gamma=1.0, filter_type=1, blur=0.15, memory_mb=None):
    """memory_mb: the memory the driver may have (an address-space limit, or
    under the sanitizers the largest block it may allocate, an option of the
    runtime read at a process's start: such runs start a driver of their
    own). The others are served by the module's driver."""
    args = [str(path), repr(gamma), str(filter_type), repr(blur)]
    stdin = "\n".join(commands) + "\n"
    if memory_mb and SANITIZED:
        options = os.environ.get("ASAN_OPTIONS", "") + f":allocator_may_return_null=1:max_allocation_size_mb={memory_mb}"
        env = dict(os.environ, ASAN_OPTIONS=options)
        out = subprocess.run([DRIVER, *args], input=stdin, capture_output=True, text=True, check=True, timeout=60,
                             env=env).stdout
    else:
        done = _server.run(args, input=stdin.encode(), timeout=60, limit_as=(memory_mb or 0) << 20)
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        out = done.stdout.decode()
    messages = [l[4:] for l in out.splitlines() if l.startswith("MSG ")]
    values = [l for l in out.splitlines() if not l.startswith("MSG ")]
    return messages, values


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def colour(line):
    return [float(x) for x in line.split()]


def expect(line, want, tol=1e-6):
    got = colour(line)
    assert len(got) == len(want)
    for g, w in zip(got, want):
        assert g == pytest.approx(w, abs=tol), (got, want)


def linear(p, gamma):
    return [(p[0] / 255) ** gamma, (p[1] / 255) ** gamma, (p[2] / 255) ** gamma, p[3] / 255]


def test_library_type_and_parameters():
    done = _server.run(["--describe"], timeout=60)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    out = done.stdout.decode()
    lines = out.splitlines()
    assert lines[0] == "library BitmapBuffer|Bitmap buffer plugin for Lumo|1"
    assert lines[1] == "type 200412010301 1 1 0"
    rows = [l[6:].split("|") for l in lines[2:]]
    assert [r[:4] for r in rows] == [["file", "9", "-1", ""], ["filter_type", "0", "-1", ""],
                                     ["filter_blur", "1", "-1", ""], ["gamma", "1", "-1", ""]]
    assert rows[0][4] == "" and rows[1][4] == "1"
    assert f32(float(rows[2][4])) == f32(0.15) and float(rows[3][4]) == 1.0


@pytest.fixture
def image(tmp_path):
    path = tmp_path / "four.png"
    path.write_bytes(rgba_png())
    return path


@pytest.mark.parametrize("gamma", [1.0, 2.2])
def test_pixel_centres_give_the_pixels_exactly(image, gamma):
    centres = {(0.25, 0.75): TOP[0], (0.75, 0.75): TOP[1], (0.25, 0.25): BOTTOM[0], (0.75, 0.25): BOTTOM[1]}
    commands = [f"color {u} {v} 0" for (u, v) in centres] + [f"color {u} {v} 1" for (u, v) in centres]
    commands += ["pixel 0 0", "pixel 1 0", "pixel 0 1", "pixel 1 1", "pixel 2 0", "pixel -1 1"]
    messages, values = run(image, commands, gamma=gamma)
    assert messages == []
    wants = list(centres.values()) * 2 + [TOP[0], TOP[1], BOTTOM[0], BOTTOM[1]]
    for line, p in zip(values, wants):
        expect(line, linear(p, gamma))
    if gamma == 1.0:
        # At 8 bits and gamma 1 the value is exactly the byte over 255.
        assert [f32(x) for x in colour(values[3])] == [f32(c / 255) for c in BOTTOM[1]]
    expect(values[-2], [0, 0, 0, 0])
    expect(values[-1], [0, 0, 0, 0])


def test_halfway_between_centres_is_the_mean(image):
    _, values = run(image, ["color 0.5 0.75 0", "color 0.5 0.5 0"])
    expect(values[0], [(a + b) / 2 / 255 for a, b in zip(TOP[0], TOP[1])])
    expect(values[1], [sum(p[k] for p in TOP + BOTTOM) / 4 / 255 for k in range(4)])


def test_tiling_on_and_off_past_the_right_edge(image):
    _, values = run(image, ["color 1.25 0.25 1", "color 1.25 0.25 0", "color -0.75 0.25 1", "color 0.25 1.25 1",
                            "color 0.25 1.25 0", "color nan 0.5 1", "color 1e30 0.5 0"])
    expect(values[0], linear(BOTTOM[0], 1))  # wrapped to u = 0.25
    expect(values[1], linear(BOTTOM[1], 1))  # held at the right column
    expect(values[2], linear(BOTTOM[0], 1))
    expect(values[3], linear(BOTTOM[0], 1))  # v wraps to 0.25
    expect(values[4], linear(TOP[0], 1))  # held at the top row
    expect(values[5], [0, 0, 0, 0])
    expect(values[6], [(a + b) / 2 / 255 for a, b in zip(TOP[1], BOTTOM[1])])


def test_bounds_and_size(image):
    _, values = run(image, ["bounds", "size"], gamma=2.0)
    pixels = [linear(p, 2.0) for p in TOP + BOTTOM]
    expect(values[0], [min(p[k] for p in pixels) for k in range(4)])
    expect(values[1], [max(p[k] for p in pixels) for k in range(4)])
    assert values[2] == "2 2"


@pytest.mark.parametrize("filter_type", [0, 1, 2])
def test_small_footprints_and_no_filter_are_the_plain_lookup(image, filter_type):
    _, values = run(image, ["filtered 0.3 0.6 0.05 0.05 1", "color 0.3 0.6 1", "filtered 0.3 0.6 0 0 0",
                            "color 0.3 0.6 0"], filter_type=filter_type, blur=1.0)
    assert values[0] == values[1]
    assert values[2] == values[3]
    if filter_type == 0:
        _, big = run(image, ["filtered 0.3 0.6 5 5 1", "color 0.3 0.6 1"], filter_type=0, blur=1.0)
        assert big[0] == big[1]


def test_a_footprint_over_the_whole_image_averages_it(image):
    mean = [sum(p[k] for p in TOP + BOTTOM) / 4 / 255 for k in range(4)]
    for filter_type in (1, 2):
        _, values = run(image, ["filtered 0.5 0.5 1 1 0", "filtered 0.25 0.75 2 2 0"], filter_type=filter_type,
                        blur=1.0)
        for line in values:
            expect(line, mean)


def test_odd_sizes_keep_every_pixel_in_the_coarsest_level(tmp_path):
    path = tmp_path / "three.png"
    row = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 51)]
    path.write_bytes(png(3, 1, 8, 6, [bytes(sum(row, ()))]))
    mean = [sum(p[k] for p in row) / 3 / 255 for k in range(4)]
    for filter_type in (1, 2):
        _, values = run(path, ["filtered 0.5 0.5 4 4 0"], filter_type=filter_type, blur=1.0)
        expect(values[0], mean)


def test_summed_area_box_over_the_repeated_image(image):
    # Centred on the upper left pixel, one pixel either way: columns and rows
    # -1, 0, 1 of the image repeated.
    _, values = run(image, ["filtered 0.25 0.75 1 1 1"], filter_type=2, blur=1.0)
    grid = [TOP, BOTTOM]
    want = [sum(grid[j % 2][i % 2][k] for i in (-1, 0, 1) for j in (-1, 0, 1)) / 9 / 255 for k in range(4)]
    expect(values[0], want)
    # The blur scales the footprint: half the footprint at blur 2 is the same box.
    _, same = run(image, ["filtered 0.25 0.75 0.5 0.5 1"], filter_type=2, blur=2.0)
    expect(same[0], want)


def test_mip_map_between_levels(image):
    # A footprint of sqrt(2) pixels lies halfway (in log2) between the image
    # and its one-pixel mean.
    mean = [sum(p[k] for p in TOP + BOTTOM) / 4 / 255 for k in range(4)]
    _, values = run(image, [f"filtered 0.25 0.75 {2 ** 0.5 / 2} 0 0"], filter_type=1, blur=1.0)
    want = [(a + b) / 2 for a, b in zip(linear(TOP[0], 1), mean)]
    expect(values[0], want, tol=1e-5)


def test_other_colour_types(tmp_path):
    cases = [
        # 16-bit grey: v / 65535, opaque.
        (png(2, 1, 16, 0, [struct.pack(">HH", 0, 65535 // 3)]), [[0, 0, 0, 1], [1 / 3] * 3 + [1]]),
        # Grey with alpha, 8 bits.
        (png(2, 1, 8, 4, [bytes([51, 255, 204, 0])]), [[0.2] * 3 + [1], [0.8] * 3 + [0]]),
        # Palette with a transparent entry.
        (png(2, 1, 8, 3, [bytes([0, 1])], chunk(b"PLTE", bytes([255, 0, 0, 0, 0, 255])) + chunk(b"tRNS", bytes([0]))),
         [[1, 0, 0, 0], [0, 0, 1, 1]]),
        # 1-bit grey.
        (png(2, 1, 1, 0, [bytes([0b01000000])]), [[0, 0, 0, 1], [1, 1, 1, 1]]),
        # 16-bit RGB.
        (png(2, 1, 16, 2, [struct.pack(">HHHHHH", 65535, 0, 32768, 0, 65535, 0)]),
         [[1, 0, 32768 / 65535, 1], [0, 1, 0, 1]]),
    ]
    for i, (data, want) in enumerate(cases):
        path = tmp_path / f"kind{i}.png"
        path.write_bytes(data)
        messages, values = run(path, ["pixel 0 0", "pixel 1 0", "size"])
        assert messages == [], i
        expect(values[0], want[0], tol=1e-6)
        expect(values[1], want[1], tol=1e-6)
        assert values[2] == "2 1"


ZEROS = ["0 0 0 0"] * 5 + ["0 0"]
LOOKUPS = ["color 0.25 0.25 1", "filtered 0.5 0.5 1 1 0", "pixel 0 0", "bounds", "size"]


def test_a_missing_file_warns_once_and_reads_zeros(tmp_path):
    messages, values = run(tmp_path / "nowhere" / "gone.png", LOOKUPS + ["frame", "frame"] + LOOKUPS)
    assert len(messages) == 1, messages
    assert messages[0].startswith("19998 ")
    assert "gone.png" in messages[0]
    got = [v for v in values if v != "framed"]
    assert [colour(v) for v in got] == [colour(v) for v in ZEROS * 2]


def test_files_that_are_not_readable_pngs(tmp_path):
    text = tmp_path / "notes.png"
    text.write_bytes(b"not an image at all")
    whole = rgba_png()
    cut = tmp_path / "cut.png"
    cut.write_bytes(whole[: len(whole) - 20])
    damaged = tmp_path / "damaged.png"
    bad = bytearray(whole)
    bad[45] ^= 0xFF  # inside the IDAT data: its CRC no longer matches
    damaged.write_bytes(bytes(bad))
    huge = tmp_path / "huge.png"
    huge.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 60000, 60000, 8, 6, 0, 0, 0)))
    for path, text_part in [(text, "not an image of a known format"), (cut, "Cannot read"), (damaged, "Cannot read"),
                            (huge, "Cannot read")]:
        messages, values = run(path, LOOKUPS + ["frame"])
        assert len(messages) == 1 and text_part in messages[0], (path, messages)
        assert [colour(v) for v in values[:6]] == [colour(v) for v in ZEROS], path


def test_a_file_name_that_is_not_a_format(tmp_path):
    path = tmp_path / "%s%n%x.png"
    messages, _ = run(path, ["size"])
    assert len(messages) == 1 and "%s%n%x.png" in messages[0]


def test_each_render_reads_the_file_again(tmp_path):
    path = tmp_path / "later.png"
    driver = subprocess.Popen([DRIVER, str(path), "1.0", "1", "0.15"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)

    def ask(command, lines):
        driver.stdin.write(command + "\n")
        driver.stdin.flush()
        return [driver.stdout.readline().rstrip("\n") for _ in range(lines)]

    try:
        warning, size = ask("size", 2)
        assert warning.startswith("MSG 19998 ") and "later.png" in warning
        assert size == "0 0"
        path.write_bytes(rgba_png())
        # The frames of a render keep what the render began with.
        assert ask("frame", 1) == ["framed"]
        assert ask("size", 1) == ["0 0"]
        assert ask("render", 1) == ["rendered"]
        assert ask("size", 1) == ["2 2"]
        expect(ask("color 0.25 0.75 0", 1)[0], linear(TOP[0], 1))
        path.write_bytes(png(1, 1, 8, 6, [bytes([0, 51, 102, 255])]))
        assert ask("render", 1) == ["rendered"]
        assert ask("size", 1) == ["1 1"]
        expect(ask("color 0.25 0.75 0", 1)[0], [0, 0.2, 0.4, 1])
    finally:
        driver.stdin.close()
        assert driver.wait(timeout=60) == 0


def test_interlaced_images_read_as_plain_ones(tmp_path):
    rows = [[(x * 40, y * 90, (x * y * 17) % 256, 255 - x - y) for x in range(5)] for y in range(3)]
    plain, interlaced = tmp_path / "plain.png", tmp_path / "interlaced.png"
    plain.write_bytes(png(5, 3, 8, 6, [bytes(sum(r, ())) for r in rows]))
    interlaced.write_bytes(adam7_png(5, 3, rows))
    lookups = [f"pixel {x} {y}" for y in range(3) for x in range(5)] + ["size"]
    assert run(plain, lookups) == run(interlaced, lookups) == ([], run(plain, lookups)[1])
    assert run(interlaced, ["size"])[1] == ["5 3"]


def big_header(interlace, data):
    """A 5792 x 5792 16-bit RGBA header (the largest image allowed, 268 MB of
    samples) whose data is only `data` rows of zeros."""
    ihdr = struct.pack(">IIBBBBB", 5792, 5792, 16, 6, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(data * (1 + 5792 * 8))))
            + chunk(b"IEND", b""))


@pytest.mark.parametrize("interlace", [0, 1])
def test_memory_follows_the_image_data_that_is_there(tmp_path, interlace):
    # A file of some 60 bytes asks for 268 MB in its header: read with 96 MB,
    # it fails as the damaged file it is.
    path = tmp_path / "header.png"
    path.write_bytes(big_header(interlace, 0))
    assert len(path.read_bytes()) < 100
    messages, values = run(path, ["size"], memory_mb=96)
    assert len(messages) == 1 and "Cannot read" in messages[0], messages
    assert messages[0].endswith("header.png\": Not enough image data."), messages
    path.write_bytes(big_header(interlace, 3))
    messages, values = run(path, ["size"], memory_mb=96)
    assert len(messages) == 1 and messages[0].endswith("header.png\": Not enough image data."), messages
    assert values == ["0 0"]


def test_an_image_whose_tables_need_more_memory_than_there_is_fails_alone(tmp_path):
    # 2048 x 2048 pixels of 1-bit grey: a file of a few kilobytes whose
    # pixels and summed-area table take some 230 MB. The plug-ins' allocator
    # reports the failure as a C string; the load fails with it, the process
    # goes on.
    path = tmp_path / "large.png"
    path.write_bytes(png(2048, 2048, 1, 0, [bytes(256)] * 2048))
    assert len(path.read_bytes()) < 4096
    messages, values = run(path, ["size", "pixel 0 0"], filter_type=2, memory_mb=100 if SANITIZED else 160)
    assert len(messages) == 1 and "enough memory for" in messages[0], messages
    assert "Memory allocation failure;" in messages[0]
    assert values == ["0 0", "0 0 0 0"]


# The other formats: one driver reads them all in turn ("file", then "render").
# Three by two pixels, top row first, 8-bit RGBA.
SMALL = [[(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0)],
         [(64, 128, 192, 255), (1, 2, 3, 4), (250, 251, 252, 253)]]
# Linear floats with values past 1 and below 0 for the float formats.
FLOATS = [[(2.5, 0.0, -0.25, 1.0), (0.125, 16.0, 0.5, 0.25), (0.0, 0.0, 0.0, 0.0)],
          [(1e-3, 0.75, 3.0, 1.0), (0.3, 0.3, 0.3, 0.5), (100.0, 0.5, 0.25, 1.0)]]


def pic(rows, kind):
    """A SoftImage PIC file of an RGB and an alpha packet, each uncompressed
    (0), pure run-length (1) or mixed run-length (2) coded."""
    height, width = len(rows), len(rows[0])
    head = struct.pack(">If80s4sHHfHH", 0x5380F634, 3.71, b"", b"PICT", width, height, 1.0, 3, 0)
    head += bytes([1, 8, kind, 0xE0, 0, 8, kind, 0x10])

    def code(values):
        if kind == 0:
            return b"".join(bytes(v) for v in values)
        if kind == 1:  # runs of one
            return b"".join(bytes([1]) + bytes(v) for v in values)
        # a run of the first pixel twice over (as 129 = 127 + 2) when the
        # first two are equal, else one raw block
        if len(values) > 1 and values[0] == values[1]:
            return bytes([129]) + bytes(values[0]) + code_raw(values[2:])
        return code_raw(values)

    def code_raw(values):
        return bytes([len(values) - 1]) + b"".join(bytes(v) for v in values) if values else b""

    body = b""
    for row in rows:
        body += code([p[:3] for p in row]) + code([p[3:] for p in row])
    return head + body


def oiio_file(path, rows, channels):
    import numpy
    import OpenImageIO as oiio
    data = numpy.array([[p[:channels] for p in row] for row in rows], dtype=numpy.float32)
    out = oiio.ImageOutput.create(str(path))
    assert out.open(str(path), oiio.ImageSpec(len(rows[0]), len(rows), channels, oiio.FLOAT))
    assert out.write_image(data)
    out.close()


def pil_file(path, rows, mode, **options):
    from PIL import Image
    image = Image.new("RGBA", (len(rows[0]), len(rows)))
    image.putdata([p for row in rows for p in row])
    image.convert(mode).save(path, **options)


def other_formats(tmp_path):
    """(file, the pixels it holds as floats, tolerance, channels compared)."""
    as_floats = [[tuple(v / 255 for v in p) for p in row] for row in SMALL]
    cases = []
    for name, mode, options, tolerance, compared in [
            ("small.tga", "RGBA", {}, 1e-6, 4), ("small.sgi", "RGBA", {}, 1e-6, 4),
            ("small.tif", "RGBA", {}, 1e-6, 4), ("small.bmp", "RGB", {}, 1e-6, 3),
            ("small.jpg", "RGB", {"quality": 100, "subsampling": 0}, 3 / 255, 3)]:
        pil_file(tmp_path / name, SMALL, mode, **options)
        cases.append((tmp_path / name, as_floats, tolerance, compared))
    for kind in (0, 1, 2):
        path = tmp_path / f"small{kind}.pic"
        path.write_bytes(pic(SMALL, kind))
        cases.append((path, as_floats, 1e-6, 4))
    oiio_file(tmp_path / "linear.exr", FLOATS, 4)
    cases.append((tmp_path / "linear.exr", [[tuple(f32(v) for v in p) for p in row] for row in FLOATS], 0, 4))
    # Radiance's shared exponent has no negatives.
    rgbe = [[tuple(max(v, 0.0) for v in p[:3]) for p in row] for row in FLOATS]
    oiio_file(tmp_path / "linear.hdr", rgbe, 3)
    cases.append((tmp_path / "linear.hdr", rgbe, "rgbe", 3))
    return cases


def run_files(paths, commands, damaged=False):
    """One driver: for each file, its messages and its answers to commands."""
    stdin = []
    for path in paths:
        stdin += [f"file {path}", "render"] + commands
    env = dict(os.environ)
    if damaged and SANITIZED:
        # The image codec's leftovers on damaged files are suppressed by its
        # module, which only the slow unwinder finds on their stacks.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":fast_unwind_on_malloc=0:malloc_context_size=30"
    out = subprocess.run([DRIVER, str(paths[0]), "1.0", "1", "0.15"], input="\n".join(stdin[2:]) + "\n",
                         capture_output=True, text=True, check=True, timeout=60, env=env).stdout.splitlines()
    results, messages, values = [], [], []
    for line in out:
        if line == "filed":
            results.append((messages, values))
            messages, values = [], []
        elif line.startswith("MSG "):
            messages.append(line[4:])
        elif line != "rendered":
            values.append(line)
    results.append((messages, values))
    return results


def test_each_format_reads_its_pixels(tmp_path):
    cases = other_formats(tmp_path)
    lookups = [f"pixel {x} {y}" for y in range(2) for x in range(3)] + ["size"]
    results = run_files([c[0] for c in cases], lookups)
    for (path, rows, tolerance, compared), (messages, values) in zip(cases, results):
        assert messages == [], (path, messages)
        assert values[-1] == "3 2", path
        for i, line in enumerate(values[:-1]):
            got, want = colour(line), rows[i // 3][i % 3]
            if compared == 3:
                assert got[3] == 1.0, path
            for g, w in zip(got[:compared], want[:compared]):
                limit = max(want[:3]) / 128 if tolerance == "rgbe" else tolerance
                assert abs(f32(g) - w) <= limit, (path, i, got, want)


def test_each_format_cut_short_warns_and_reads_black(tmp_path):
    cases = other_formats(tmp_path)
    cut = []
    for path, *_ in cases:
        data = path.read_bytes()
        for what, body in (("half", data[:len(data) // 2]), ("header", data[:24])):
            target = tmp_path / f"{what}-{path.name}"
            target.write_bytes(body)
            cut.append(target)
    results = run_files(cut, ["size", "pixel 0 0"], damaged=True)
    for path, (messages, values) in zip(cut, results):
        assert len(messages) == 1 and "Cannot read" in messages[0] and path.name in messages[0], (path, messages)
        assert values == ["0 0", "0 0 0 0"], path
