"""The IES reader against a reader written here: the nine real LM-63 files
read to the same tables, the same bilinear intensities over 10⁴ directions,
and the same bits under a decimal-comma locale, which the reader leaves as
it found it."""
import bisect
import math
import os
import pathlib
import random
import re
import struct
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "support"))
from comma_locale import comma_locale_env  # noqa: E402
from probe_server import ProbeServer, serving  # noqa: E402

PROBE = os.environ["LUMO_IES_PROBE"]
DATA = pathlib.Path(__file__).parent / "data"
FILES = sorted(p.name for p in DATA.glob("*.ies"))
RECTANGLES = {"flood-2.ies", "luminaire-1.ies", "luminaire-3.ies", "luminaire-5.ies", "luminaire-8.ies"}


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def from_bits(text):
    return struct.unpack("<f", bytes.fromhex(text)[::-1])[0]


class Profile:
    """LM-63 by the book: skip to the TILT line, then whitespace- or
    comma-separated numbers."""

    def __init__(self, data):
        lines = data.split(b"\n")
        at = next(k for k, line in enumerate(lines) if line[:5].upper() == b"TILT=")
        tilt = lines[at].rstrip(b"\r")[5:].split()
        tokens = re.split(rb"[ \t\r\n,]+", b"\n".join(lines[at + 1:]).strip(b" \t\r\n,"))
        values = iter(float(t) for t in tokens)
        if tilt and tilt[0].upper() == b"INCLUDE":
            next(values)
            pairs = int(next(values))
            for _ in range(2 * pairs):
                next(values)
        (lamps, lumens, multiplier, n_v, n_h, self.type, units, self.w, self.l, self.h,
         ballast, _, _) = [next(values) for _ in range(13)]
        n_v, n_h, self.type = int(n_v), int(n_h), int(self.type)
        self.feet = units == 1
        self.lumens = lamps * lumens
        self.v = [next(values) for _ in range(n_v)]
        self.q = [next(values) for _ in range(n_h)]
        rest = list(values)
        rest += [0.0] * (n_v * n_h - len(rest))
        self.cd = [f32(f32(c * f32(multiplier)) * f32(ballast)) for c in rest[:n_v * n_h]]
        first, last = self.q[0], self.q[-1]
        self.fold_x = self.fold_y = self.back = self.half = False
        if self.type == 1:
            self.fold_x = last < 90.001
            self.fold_y = last < 180.001
            self.back = not self.fold_y and abs(last - 270) < 1e-6 and abs(first - 90) < 0.001
        else:
            self.half = abs(first) < 1e-5 and last <= 90.0001

    def angles(self, x, y, z):
        if self.type == 1:
            if self.fold_x:
                x = abs(x)
            if self.back:
                x = -abs(x)
            if self.fold_y:
                y = abs(y)
            h = math.degrees(math.atan2(y, x)) % 360.0
            g = math.degrees(math.acos(max(-1.0, min(1.0, -z))))
        elif self.type == 2:
            h, g = math.degrees(math.atan2(y, -z)), math.degrees(math.asin(max(-1.0, min(1.0, x))))
        else:
            h, g = math.degrees(math.atan2(x, -z)), math.degrees(math.asin(max(-1.0, min(1.0, y))))
        if self.type != 1 and self.half:
            h = abs(h)
        return h, g

    @staticmethod
    def floor(a, x):
        return min(max(bisect.bisect_right(a, x) - 1, 0), len(a) - 1)

    def bilinear(self, x, y, z):
        h, g = self.angles(x, y, z)
        q, v, n_v = self.q, self.v, len(self.v)
        i, j = self.floor(q, h), self.floor(v, g)
        if i + 1 < len(q):
            i1, a1 = i + 1, q[i + 1]
        elif len(q) == 1:
            i1, a1 = 0, q[0]
        elif any(abs(q[-1] - m) < 1e-6 for m in (360, 180, 90, 270)):
            i1, a1 = len(q) - 2, 2 * q[-1] - q[-2]
        else:
            i1, a1 = 0, 360.0
        j1 = min(j + 1, n_v - 1)

        def frac(at, lo, hi):
            return min(max((at - lo) / (hi - lo), 0.0), 1.0) if hi - lo > 1e-6 else 0.0

        e, c = frac(h, q[i], a1), frac(g, v[j], v[j1])
        cd = lambda a, b: self.cd[a * n_v + b]
        value = (1 - e) * ((1 - c) * cd(i, j) + c * cd(i, j1)) + e * ((1 - c) * cd(i1, j) + c * cd(i1, j1))
        return max(0.0, value) / math.pi


@pytest.fixture(scope="module")
def ies_probe():
    yield from serving("LUMO_IES_PROBE")


def dump(probe, name):
    """The probe's listing of a file of the data folder, or of any path."""
    done = probe.run(["dump", str(DATA / name) if name and "/" not in name else name])
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return dict(line.split(" ", 1) for line in done.stdout.decode().splitlines())


def intensities(probe, name, mode, dirs):
    """The probe's intensities of the file for the directions, as float bits."""
    text = "".join(f"{x!r} {y!r} {z!r}\n" for x, y, z in dirs)
    done = probe.run(["eval", str(DATA / name), mode], input=text.encode())
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return done.stdout.decode().split()


def floats(field):
    n, *values = field.split()
    assert int(n) == len(values)
    return [from_bits(b) for b in values]


@pytest.mark.parametrize("name", FILES)
def test_real_files_read_as_the_reference_reads_them(ies_probe, name):
    ref = Profile((DATA / name).read_bytes())
    got = dump(ies_probe, name)
    assert got["error"] == "No error"
    for field, want in (("vertical", ref.v), ("horizontal", ref.q), ("candela", ref.cd)):
        values = floats(got[field])
        assert len(values) == len(want), field
        assert all(math.isclose(a, b, rel_tol=1e-6, abs_tol=1e-9) for a, b in zip(values, want)), field
    # Rectangles (W, L, H not negative) or, W and L negative, points.
    assert got["shape"] == ("1" if name in RECTANGLES else "0")
    mirror = got["mirror"].split()
    assert mirror == [str(int(ref.fold_x)), str(int(ref.fold_y and ref.type == 1 or ref.half)), str(int(ref.back))]


@pytest.mark.parametrize("name", FILES)
def test_bilinear_intensities_match_over_ten_thousand_directions(ies_probe, name):
    ref = Profile((DATA / name).read_bytes())
    rng = random.Random(61)
    dirs = []
    for _ in range(10000):
        z = rng.uniform(-1.0, 1.0)
        phi = rng.uniform(0.0, 2.0 * math.pi)
        r = math.sqrt(max(0.0, 1.0 - z * z))
        dirs.append((f32(r * math.cos(phi)), f32(r * math.sin(phi)), f32(z)))
    out = intensities(ies_probe, name, 1, dirs)
    assert len(out) == len(dirs)
    for d, bits in zip(dirs, out):
        want, got = ref.bilinear(*d), from_bits(bits)
        assert abs(got - want) <= 1e-5 * abs(want) + 1e-12, d


def test_same_profile_under_a_decimal_comma_locale(tmp_path):
    env = comma_locale_env(tmp_path)
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    servers = ProbeServer(PROBE, dict(env, LC_ALL="C")), ProbeServer(PROBE, env)
    for name in FILES:
        plain, comma = (dump(server, name) for server in servers)
        assert plain.pop("locale") == "C C"
        assert comma.pop("locale") == "comma comma"  # in effect, and as it was
        assert comma == plain, name
    for server in servers:
        status, errors = server.close()
        assert status == 0, errors


def header_and_body(name):
    """The file up to and with its TILT line, and the numbers after it."""
    data = (DATA / name).read_bytes()
    at = data.index(b"TILT=")
    end = data.index(b"\n", at) + 1
    return data[:end], data[end:].split()


def rebuilt(name, change):
    head, tokens = header_and_body(name)
    return head + b" ".join(change(list(tokens))) + b"\r\n"


def swap(tokens, a, b):
    tokens[a], tokens[b] = tokens[b], tokens[a]
    return tokens


def put(tokens, at, value):
    tokens[at] = value
    return tokens


# luminaire-3.ies: 13 header numbers, 37 vertical and 25 horizontal angles, 925 values.
FORMAT = 'Error in IES profile format "{}"'
MALFORMED = [
    ("no TILT line", lambda: (DATA / "luminaire-3.ies").read_bytes().replace(b"TILT=NONE", b"TILT NONE"),
     'File "{}" does not contain photometric data'),
    ("nine header numbers", lambda: rebuilt("luminaire-3.ies", lambda t: t[:9]), FORMAT),
    ("a letter among the angles", lambda: rebuilt("luminaire-3.ies", lambda t: put(t, 20, b"1O")), FORMAT),
    ("vertical count 0", lambda: rebuilt("luminaire-3.ies", lambda t: put(t, 3, b"0")), FORMAT),
    ("horizontal count -4", lambda: rebuilt("luminaire-3.ies", lambda t: put(t, 4, b"-4")), FORMAT),
    ("count 2147483647 in a short file", lambda: rebuilt("luminaire-3.ies", lambda t: put(t, 4, b"2147483647")),
     FORMAT),
    ("65536 x 65536", lambda: rebuilt("luminaire-3.ies", lambda t: put(put(t, 3, b"65536"), 4, b"65536")), FORMAT),
    ("a count past 32 bits", lambda: rebuilt("luminaire-3.ies", lambda t: put(t, 3, b"4294967333")), FORMAT),
    ("a tilt count past the end", lambda: (DATA / "luminaire-3.ies").read_bytes().replace(
        b"TILT=NONE\r\n", b"TILT=INCLUDE\r\n1\r\n1000000\r\n0 90\r\n1 1\r\n"), FORMAT),
    ("decreasing angles", lambda: rebuilt("luminaire-3.ies", lambda t: swap(t, 14, 15)), FORMAT),
    ("an infinite angle", lambda: rebuilt("luminaire-3.ies", lambda t: put(t, 49, b"inf")), FORMAT),
    ("NaN among the values", lambda: rebuilt("luminaire-3.ies", lambda t: put(t, 100, b"nan")), FORMAT),
    ("a hexadecimal count", lambda: rebuilt("luminaire-3.ies", lambda t: put(t, 3, b"0x25")), FORMAT),
    ("a number of 100 digits", lambda: rebuilt("luminaire-3.ies", lambda t: put(t, 200, b"1" * 100)), FORMAT),
    ("an empty file", lambda: b"", 'File "{}" does not contain photometric data'),
]


@pytest.fixture(scope="module")
def bounded_ies_probe():
    """Allocations above 64 MB end a sanitized run: nothing may be sized by a count alone."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":max_allocation_size_mb=64:allocator_may_return_null=0"
    yield from serving("LUMO_IES_PROBE", env)


@pytest.mark.parametrize("case", MALFORMED, ids=[c[0] for c in MALFORMED])
def test_malformed_files_give_their_message_and_no_table(bounded_ies_probe, tmp_path, case):
    _, make, text = case
    path = tmp_path / "profile.ies"
    path.write_bytes(make())
    got = dump(bounded_ies_probe, str(path))
    assert got["error"] == text.format(path)
    assert got["vertical"] == "0" and got["horizontal"] == "0" and got["candela"] == "0"


@pytest.mark.parametrize("path,text", [
    ("", "No IES profile specified"),
    ("missing.ies", 'Cannot open IES profile "{}"'),
    ("%s%n%s.ies", 'Cannot open IES profile "{}"'),
    (".", 'Cannot open IES profile "{}"'),
])
def test_paths_that_cannot_be_read(bounded_ies_probe, tmp_path, path, text):
    full = str(tmp_path / path) if path else ""
    assert dump(bounded_ies_probe, full)["error"] == text.format(full)


# luminaire-3.ies cut after `keep` of its 1000 numbers (13 header, 37 vertical
# angles, 25 horizontal, 925 values): what is missing reads as 0.
SHORT = [
    ("ten values short", 990, (0, 0, 10)),
    ("inside the horizontal angles", 13 + 37 + 10, (0, 15, 925)),
    ("inside the vertical angles", 13 + 20, (17, 25, 925)),
    ("right after the header", 13, (37, 25, 925)),
]


@pytest.mark.parametrize("case", SHORT, ids=[c[0] for c in SHORT])
def test_a_file_that_ends_early_loads_with_zeros(bounded_ies_probe, tmp_path, case):
    _, keep, missing = case
    path = tmp_path / "short.ies"
    path.write_bytes(rebuilt("luminaire-3.ies", lambda t: t[:keep]))
    got = dump(bounded_ies_probe, str(path))
    assert got["error"] == "No error"
    assert tuple(int(n) for n in got["missing"].split()) == missing
    ref = Profile((DATA / "luminaire-3.ies").read_bytes())
    for field, full, lost in (("vertical", ref.v, missing[0]), ("horizontal", ref.q, missing[1]),
                              ("candela", ref.cd, missing[2])):
        values = floats(got[field])
        assert len(values) == len(full), field
        kept = len(full) - lost
        assert values[kept:] == [0.0] * lost, field
        assert all(math.isclose(a, b, rel_tol=1e-6) for a, b in zip(values[:kept], full[:kept])), field


@pytest.mark.parametrize("name", FILES)
def test_table_nodes_in_every_mode(ies_probe, name):
    """At a node of the table, straight down, every mode reads the node; so does
    a direction behind a type B flood light (below its first horizontal angle,
    which holds)."""
    ref = Profile((DATA / name).read_bytes())
    dirs = [(0.0, 0.0, -1.0)]
    if ref.type == 2:
        dirs.append((0.0, f32(-math.sqrt(0.5)), f32(math.sqrt(0.5))))
    for mode in (0, 1, 2):
        out = intensities(ies_probe, name, mode, dirs)
        for d, bits in zip(dirs, out):
            assert math.isclose(from_bits(bits), ref.bilinear(*d), rel_tol=1e-6), (mode, d)
