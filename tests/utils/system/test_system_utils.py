"""The system utilities of lumo_utils checked against Python's own arithmetic,
formatting and process information, through the system_driver program."""
import math
import os
import struct
import subprocess

import pytest

DRIVER = os.environ["LUMO_SYSTEM_DRIVER"]


def hexed(text):
    """Texts travel as hex; "-" stands for a null text and "=" for an empty one."""
    if text is None:
        return "-"
    return text.encode("latin-1").hex() or "="


def call(*lines):
    """Runs one driver process over the given calls; returns the decoded results."""
    payload = "".join("\t".join(str(x) for x in line) + "\n" for line in lines)
    out = subprocess.run([DRIVER], input=payload, capture_output=True, text=True, check=True)
    return [bytes.fromhex(r).decode("latin-1") for r in out.stdout.splitlines()]


INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1
INT64_MIN, INT64_MAX = -(2**63), 2**63 - 1
VALUES32 = [0, 1, -1, 7, -255, 255, 4096, 123456789, -987654321, INT32_MIN, INT32_MAX]
VALUES64 = VALUES32 + [2**40 + 3, -(2**50) - 11, INT64_MIN, INT64_MAX]


def expected_base(value, base, size):
    """Least significant digits first, at most size - 1 characters, then the
    sign in base 10 only; nothing at all for 0 or a base outside 2..16."""
    if size == 0:
        return ""
    if base < 2 or base > 16:
        return ""
    digits = ""
    magnitude = abs(value)
    while magnitude and len(digits) < size - 1:
        digits += "0123456789ABCDEF"[magnitude % base]
        magnitude //= base
    if value < 0 and base == 10 and len(digits) < size - 1:
        digits += "-"
    return digits[::-1]


@pytest.mark.parametrize("cmd,values", [("base32", VALUES32), ("base64", VALUES64)])
def test_text_in_every_base(cmd, values):
    cases = [(v, b, s) for v in values for b in range(1, 18) for s in (0, 1, 3, 80)]
    results = call(*[(cmd, v, b, s) for v, b, s in cases])
    for (v, b, s), got in zip(cases, results):
        assert got == expected_base(v, b, s), (v, b, s)
        # With room enough the digits read back as the value (its magnitude
        # outside base 10) through Python's own parser.
        if s == 80 and 2 <= b <= 16 and v != 0:
            assert int(got, b) == (v if b == 10 else abs(v))


def test_spot_values_in_base():
    assert call(("base32", -255, 16, 80), ("base32", -255, 10, 80), ("base32", -255, 17, 80),
                ("base64", 0, 10, 80)) == ["FF", "-255", "", ""]


def test_decimal_text():
    values = [0, 5, -5, 10, INT64_MIN, INT64_MAX, 2**63 + 1, 2**64 - 1]
    lines = [("dec64", v) for v in values if v <= INT64_MAX] + [("udec64", v) for v in values if v >= 0]
    expected = [str(v) for v in values if v <= INT64_MAX] + [str(v) for v in values if v >= 0]
    assert call(*lines) == expected


def c_parse(text, bits):
    """Leading C white space, optional sign, digits only; wraps in two's complement."""
    if text is None:
        return 0
    body = text.lstrip(" \t\n\v\f\r")
    sign = 1
    if body[:1] in ("-", "+"):
        sign = -1 if body[0] == "-" else 1
        body = body[1:]
    if not all(c in "0123456789" for c in body):
        return 0
    v = (sign * int(body or "0")) % (1 << bits)
    return v - (1 << bits) if v >= 1 << (bits - 1) else v


PARSE_TEXTS = [None, "", "  -42", "42 ", "+17", "\t\n99", "-", "4x2", "2147483647", "2147483648",
               "-2147483648", "99999999999999999999999", "9223372036854775808", "-9223372036854775809",
               "00012", " - 3"]


@pytest.mark.parametrize("bits", [32, 64])
def test_text_to_int(bits):
    results = call(*[("parse%d" % bits, hexed(t)) for t in PARSE_TEXTS])
    assert [int(r) for r in results] == [c_parse(t, bits) for t in PARSE_TEXTS]
    assert c_parse("  -42", bits) == -42 and c_parse("42 ", bits) == 0


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def elapsed(ms):
    s = f32(f32(float(ms)) * f32(0.001))
    hours = math.floor(f32(s / 3600.0))
    minutes = math.floor(f32(math.fmod(f32(s / 60.0), 60.0)))
    seconds = math.fmod(s, 60.0)
    return "%ih %im %.1fs" % (hours, minutes, seconds)


def test_elapsed_time():
    ms_values = [0, 1, 999, 59999, 60000, 3599999, 3600000, 3723500, 86399999, 123456789]
    assert call(*[("elapsed", m) for m in ms_values]) == [elapsed(m) for m in ms_values]
    assert call(("elapsed", 3723500)) == ["1h 2m 3.5s"]


# pattern, pad width, frame, size, addDot, expected
FRAME_CASES = [
    ("img#.png", 4, 12, 64, 0, "img0012.png"),
    ("a#b#", 3, 7, 64, 0, "a007b007"),
    ("img#.png", 0, 12, 64, 0, "img.png"),
    ("img#.png", -1, 12, 64, 1, "img.png"),
    ("img.png", 4, 12, 64, 1, "img.0012.png"),
    ("img.png", 4, 12, 64, 0, "img0012.png"),
    ("img", 2, 5, 64, 1, "img05"),
    ("dir.v2/img", 2, 5, 64, 1, "dir.v2/img05"),
    ("img.png", 4, -3, 64, 0, "img-003.png"),
    ("img#.png", 4, 12, 6, 0, "img00"),
    ("img#.png", 4, 12, 1, 0, ""),
    (None, 4, 12, 16, 0, ""),
]


def test_frame_pattern_table():
    results = call(*[("frame", hexed(p), w, s, d, f) for p, w, f, s, d, _ in FRAME_CASES])
    assert results == [c[-1] for c in FRAME_CASES]


# name, insert, size, addDot, expected
INSERT_CASES = [
    ("photo.jpg", "_x", 64, 0, "photo_x.jpg"),
    ("photo.jpg", "_x", 64, 1, "photo._x.jpg"),
    ("photo.", "_x", 64, 1, "photo._x."),
    ("a..b", "X", 64, 1, "a.X.b"),
    ("noext", "_x", 64, 1, "noext_x"),
    ("c:\\dir.d\\file", "_x", 64, 1, "c:\\dir.d\\file_x"),
    ("/dir.d/file", "_x", 64, 0, "/dir.d/file_x"),
    (".hidden", "_x", 64, 1, ".hidden_x"),
    ("", "_x", 64, 1, "_x"),
    ("photo.jpg", "_x", 8, 0, "photo_x"),
    ("photo.jpg", "_x", 4, 1, "pho"),
]


def test_insert_before_extension_table():
    results = call(*[("insert", hexed(n), hexed(i), s, d) for n, i, s, d, _ in INSERT_CASES])
    assert results == [c[-1] for c in INSERT_CASES]


def test_separators_and_identifiers():
    paths = ["a/\\b", "a\\/b", "a//\\//b\\", "/x", "plain", "a/b\\c", ""]
    assert call(*[("collapse", hexed(p)) for p in paths]) == ["a\\b", "a/b", "a/b\\", "/x", "plain", "a/b\\c", ""]
    texts = ["Mat 01-é", "abc", ""]
    assert call(*[("ident", hexed(t)) for t in texts]) == ["8:Mat_01__", "3:abc", "0:"]


def test_program_path_and_command_line():
    real = os.path.realpath(DRIVER)
    folder = os.path.dirname(real) + "/"
    results = call(("progpath", 4096), ("progfolder", 4096), ("progpath", 5), ("progfolder", 0), ("cmdline",))
    assert results == ["1:" + real, "1:" + folder, "1:" + real[:4], "0:", DRIVER]


def test_os_version_text():
    u = os.uname()
    text = "%s, version %s, %s" % (u.sysname, u.release, u.version)
    assert call(("osversion",)) == [text + "|" + text]


def test_allocation_and_heap_check():
    assert call(("alloc", 10, 8), ("alloc", 2**62, 8), ("alloc", 2**64 - 1, 2), ("heap",)) == \
        ["block", "null", "null", "-2"]
