# Text codecs against Python's codecs: the ANSI fallback is Windows-1252 and
# archives hold UTF-8 behind a 4-byte little-endian length.
import random
import struct


def code_points(text):
    return " ".join("%x" % ord(c) for c in text)


def test_single_bytes_decode_as_windows_1252(probe):
    lines = "".join("%02x\n" % b for b in range(1, 256))
    got = probe("decode", stdin=lines).stdout.decode().splitlines()
    assert len(got) == 255
    for b, line in zip(range(1, 256), got):
        try:
            expected = bytes([b]).decode("cp1252")
        except UnicodeDecodeError:
            expected = chr(b)  # the five undefined bytes keep their value
        assert line == code_points(expected), "byte %02x" % b


def random_text(rng):
    ranges = [(0x01, 0x7F), (0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFF), (0x10000, 0x10FFFF)]
    out = []
    for _ in range(rng.randrange(0, 24)):
        lo, hi = rng.choice(ranges)
        out.append(chr(rng.randint(lo, hi)))
    return "".join(out)


def test_random_wide_texts_round_trip_as_utf8(probe):
    rng = random.Random(20261216)
    texts = [random_text(rng) for _ in range(1000)]
    texts += ["", "\u00e9", "\U00010026", "\uffff\U0010ffff"]
    got = probe("encode", stdin="".join(code_points(t) + "\n" for t in texts)).stdout.decode().splitlines()
    assert len(got) == len(texts)
    for text, line in zip(texts, got):
        written, round_trip = line.split(" ")
        encoded = text.encode("utf-8")
        assert bytes.fromhex(written) == struct.pack("<I", len(encoded)) + encoded, repr(text)
        assert round_trip == "1", repr(text)
