"""PNG through the core's own libpng coder, held to the OpenImageIO codec it
replaced (still built, and loaded here by the driver's codec commands) and to
the values of files made with zlib and struct: every colour type and depth,
writes byte for byte, damaged and hostile files; and a process that writes
and reads PNG never loads that codec."""
import pathlib
import struct
import sys
import zlib

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from image_driver import SANITIZED, Driver  # noqa: E402
from png_files import SIGNATURE, chunk, chunks, flavours, make_png  # noqa: E402
from test_image_files import H, W, raw, source  # noqa: E402

# On the path test_image_files gives.
from image_compare import f32  # noqa: E402


def rgba_of(values, channels):
    """The reader's RGBA of a pixel's file values: grey spread, alpha 1."""
    rgb = values[:1] * 3 if channels < 3 else values[:3]
    return rgb + ([values[-1]] if channels in (2, 4) else [1.0])


def read_both(d, path, tmp_path):
    ours, theirs = tmp_path / "ours.raw", tmp_path / "theirs.raw"
    a = d.ask(f"read {path} {ours}")
    b = d.ask(f"codec read {path} {theirs}")
    return a, b, ours.read_bytes() if a.startswith("ok") else None, theirs.read_bytes() if b.startswith("ok") else None


TABLE = flavours()


@pytest.mark.parametrize("name", TABLE)
def test_each_flavour_reads_as_the_codec_and_as_made(driver, tmp_path, name):
    data, want = make_png(**TABLE[name])
    path = tmp_path / "flavour.png"
    path.write_bytes(data)
    a, b, ours, theirs = read_both(driver, path, tmp_path)
    channels = len(want[0])
    w, h = TABLE[name]["w"], TABLE[name]["h"]
    assert a == b == f"ok {w} {h} {channels} integer"
    assert ours == theirs
    # Levels times the reciprocal of their maximum, both in float.
    top = 65535 if TABLE[name]["depth"] == 16 else 255
    scale = f32(1 / top)
    levels = [round(v * top) for p in want for v in rgba_of(p, channels)]
    assert list(struct.unpack("%df" % (w * h * 4), ours)) == [f32(v * scale) for v in levels]
    # The same decode's levels as stored.
    stored = tmp_path / "levels.raw"
    assert driver.ask(f"levels {path} {stored}") == f"ok {w} {h} {top}"
    assert list(struct.unpack("<%dH" % (w * h * 4), stored.read_bytes())) == levels


@pytest.mark.parametrize("channels", [1, 3, 4])
@pytest.mark.parametrize("kind", ["uint8", "uint16"])
def test_a_write_is_the_codecs_file_byte_for_byte(driver, tmp_path, channels, kind):
    # The values span the quantisation's edges, negatives and values past 1.
    data = raw(tmp_path, source(channels))
    ours, theirs = tmp_path / "ours.png", tmp_path / "theirs.png"
    assert driver.ask(f"write {ours} {W} {H} {channels} {kind} 0 {data}") == "ok"
    assert driver.ask(f"codec write {theirs} {W} {H} {channels} {kind} {data}") == "ok"
    assert ours.read_bytes() == theirs.read_bytes()
    # What the fresh process below is held to: the codec shows where loaded.
    assert driver.ask("mapped") == "ok mapped"


def damaged_cases():
    """name: (bytes, what the reader answers: "ok" or a part of its error)."""
    good, _ = make_png(13, 11, 8, 6, idat_parts=3, extra=chunk(b"tEXt", b"Comment\0made by hand"))
    ihdr = good[8:33]
    cases = {}
    end = chunks(good)[-1][0]
    for at, kind, body in chunks(good):
        name = kind.decode()
        # The image is whole once its data is: a cut in or before IEND reads.
        cases[f"cut before {name} at {at}"] = (good[:at], "ok" if at >= end else "Read error: hit end of file")
        cases[f"cut inside {name} at {at}"] = (good[:at + 8 + len(body) // 2],
                                               "ok" if at >= end else f"{name}: Read error: hit end of file")

    def bad_crc(kind):
        at, _, body = next(c for c in chunks(good) if c[1] == kind)
        crc = at + 8 + len(body)
        return good[:crc] + bytes(4) + good[crc + 4:]

    raw_rows = zlib.decompress(b"".join(b for _, k, b in chunks(good) if k == b"IDAT"))

    def with_data(stream, head=ihdr):
        return SIGNATURE + head + chunk(b"IDAT", stream) + chunk(b"IEND", b"")

    interlaced, _ = make_png(13, 11, 8, 6, interlaced=True)
    corrupt = bytearray(zlib.compress(raw_rows))
    corrupt[10] ^= 0xFF
    cases.update({
        "bad CRC in IHDR": (bad_crc(b"IHDR"), "PNG read error: IHDR: CRC error"),
        "bad CRC in IDAT": (bad_crc(b"IDAT"), "damaged or truncated image data: PNG read error: IDAT: CRC error"),
        # Ancillary chunks and the end chunk are past what the image needs.
        "bad CRC in tEXt": (bad_crc(b"tEXt"), "ok"),
        "bad CRC in IEND": (bad_crc(b"IEND"), "ok"),
        "bytes after IEND": (good + b"more" * 8, "ok"),
        # An interlaced image is read to its end chunk.
        "interlaced, cut in IEND": (interlaced[:-6], "hit end of file after the IDAT chunk"),
        "interlaced, bad CRC in IEND": (interlaced[:-4] + bytes(4), "IEND: CRC error"),
        "data stream longer than the image": (with_data(zlib.compress(raw_rows * 2)), "ok"),
        "data stream shorter than the image": (with_data(zlib.compress(raw_rows[:300])), "Not enough image data"),
        "corrupt data stream": (with_data(bytes(corrupt)), "IDAT: incorrect data check"),
        "unknown row filter": (with_data(zlib.compress(b"\x07" + raw_rows[1:])), "bad adaptive filter value"),
        "no image data": (SIGNATURE + ihdr + chunk(b"IEND", b""), "IEND: out of place"),
        "zero width": (with_data(b"", chunk(b"IHDR", struct.pack(">IIBBBBB", 0, 11, 8, 6, 0, 0, 0))),
                       "Invalid IHDR data"),
        "bit depth 3": (with_data(b"", chunk(b"IHDR", struct.pack(">IIBBBBB", 13, 11, 3, 0, 0, 0, 0))),
                        "Invalid IHDR data"),
        "palette image without PLTE": (with_data(zlib.compress(bytes(14 * 11)),
                                                 chunk(b"IHDR", struct.pack(">IIBBBBB", 13, 11, 8, 3, 0, 0, 0))),
                                       "Missing PLTE before IDAT"),
        "unknown critical chunk": (SIGNATURE + ihdr + chunk(b"CRIT", b"x") + good[33:], "unhandled critical chunk"),
        "2000 text chunks": (SIGNATURE + ihdr + chunk(b"tEXt", b"k\0v") * 2000 + good[33:], "ok"),
        "60000 x 60000 declared": (SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", 60000, 60000, 8, 6, 0, 0, 0)) +
                                   good[33:], "the image of 60000 x 60000 pixels is too large"),
    })
    return cases


DAMAGED = damaged_cases()


def test_damaged_files_fail_as_the_codec_fails_them(damaged_driver, tmp_path):
    path = tmp_path / "damaged.png"
    for name, (data, outcome) in DAMAGED.items():
        path.write_bytes(data)
        a, b, ours, theirs = read_both(damaged_driver, path, tmp_path)
        assert a.split()[0] == b.split()[0], (name, a, b)
        if outcome == "ok":
            assert a == b and ours == theirs, (name, a, b)
        else:
            assert a.startswith("error ") and outcome in a, (name, a)


def test_a_process_that_writes_and_reads_png_never_loads_the_codec(tmp_path):
    """Also, under an address-space limit: hostile files that declare far
    more than they hold are refused as they are read, never allocated."""
    small = chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 6, 0, 0, 0))
    header = chunk(b"IHDR", struct.pack(">IIBBBBB", 5000, 5000, 16, 6, 0, 0, 1))
    hostile = {
        # 200 MB of interlaced samples declared, 2 KB of them there.
        "interlaced, cut short": (SIGNATURE + header + struct.pack(">I", 1 << 20) + b"IDAT" +
                                  zlib.compress(bytes(1 << 22))[:2048], "IDAT: Read error: hit end of file"),
        # The codec allocated the 2 GB the chunk declares.
        "a text chunk of 2 GB declared": (SIGNATURE + small + struct.pack(">I", 0x7FFFFFF0) + b"tEXt" +
                                          b"x" * 100, "tEXt: Read error: hit end of file"),
    }
    if not SANITIZED:
        # 4 million pixels of nothing in 4 KB: within the limits, whose
        # 64 MB of floats are not within memory.
        bomb = zlib.compress(bytes(2001 * 2000), 1)
        hostile["bomb"] = (SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", 2000, 2000, 8, 0, 0, 0, 0)) +
                           chunk(b"IDAT", bomb) + chunk(b"IEND", b""), "not enough memory for the image")
    d = Driver()
    try:
        data = raw(tmp_path, source(4))
        image, out = tmp_path / "image.png", tmp_path / "out.raw"
        assert d.ask(f"write {image} {W} {H} 4 uint16 0 {data}") == "ok"
        assert d.ask(f"read {image} {out}") == f"ok {W} {H} 4 integer"
        assert d.ask(f"read {image} {out} {W * H - 1}") == f"error the image of {W} x {H} pixels is too large"
        if not SANITIZED:
            assert d.ask("limit 48") == "ok"
        for name, (body, reason) in hostile.items():
            path = tmp_path / "hostile.png"
            path.write_bytes(body)
            answer = d.ask(f"read {path} {out}")
            assert answer.startswith("error ") and reason in answer, (name, answer)
        assert d.ask("mapped") == "ok unmapped"
    finally:
        d.close()
