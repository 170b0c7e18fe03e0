# BRDF layer records checked against Python's own reading: struct builds every
# record (new, older and random ones) from the layouts below, xml.etree and
# xmllint read the asset documents.
import pathlib
import random
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from probe_server import serving  # noqa: E402

GLASS, DIFFUSE, BLINN, PHONG, MIRROR, LIGHT = 1, 2, 4, 8, 16, 32


@pytest.fixture(scope="module")
def probe_server():
    yield from serving("BRDF_PROBE")


@pytest.fixture
def probe(probe_server):
    def run(command, kind, *records):
        text = "".join(r.hex() + "\n" for r in records)
        done = probe_server.run([command, kind], input=text.encode(), timeout=120)
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        return done.stdout.decode()

    return run


# Record pieces.

def version(minor, major=0):
    return struct.pack("<HH", major, minor)


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def wstr(text):
    data = text.encode("utf-8")
    return struct.pack("<I", len(data)) + data


def base(name, flags=(1, 0, 0), minor=4, major=0):
    return version(minor, major) + wstr(name) + bytes(flags[:minor - 1])


def slot(texture):
    return b"\x00" if texture is None else b"\x01" + texture


# Texture children: the kind code and the texture's record.

def acolor(r, g, b, a=1.0):
    return struct.pack("<i", 5) + version(1) + struct.pack("<4f", r, g, b, a)


def fresnel(ior=1.55, white=(1, 1, 1), black=(65 / 255,) * 3, children=(None,) * 4):
    return (struct.pack("<i", 1) + version(2) + struct.pack("<3f", *white) + struct.pack("<3f", *black)
            + struct.pack("<2f", ior, 1.55) + struct.pack("<4f", 1, 1, 1, 1) + b"".join(map(slot, children)))


def invert(child):
    return struct.pack("<i", 9) + version(1) + child + b"\x00"


IDENTITY = struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)
RESET_COMPONENTS = version(1) + struct.pack("<9f3i", 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0)


def bitmap(path):
    """The bitmap texture that a stored file path stands for."""
    if not path:
        return None
    return (struct.pack("<i", 0) + version(1) + struct.pack("<ii", 4, 0)
            + version(2) + IDENTITY + IDENTITY + struct.pack("<iii", 0, 0, 1) + RESET_COMPONENTS + RESET_COMPONENTS
            + version(1) + struct.pack("<iff", 1, 0.15, 1.0) + wstr(path) + b"\x01")


# Layouts: (field, type) with c colour, f float, i int, t flagged texture,
# p texture file path (the value is the path), x a stored value that is no
# field (the Fresnel index and switch of older reflection records).

GLASS_NEWEST = [
    ("color", "c"), ("fog_color", "c"), ("ior", "f"), ("extra_float", "f"), ("cutoff", "f"),
    ("fog_color_mult", "f"), ("glossiness", "f"), ("extra_int", "i"), ("subdivs", "i"), ("affect_shadows", "i"),
    ("affect_alpha", "i"), ("color_tex_mult", "f"), ("glossiness_tex_mult", "f"), ("ior_tex_mult", "f"),
    ("translucency_on", "i"), ("thickness", "f"), ("scatter_coeff", "f"), ("scatter_direction", "f"),
    ("translucency_tex_mult", "f"), ("translucency", "c"), ("color_tex", "t"), ("glossiness_tex", "t"),
    ("ior_texture", "t"), ("translucency_tex", "t"), ("transparency", "c"), ("transparency_tex_mult", "f"),
    ("transparency_tex", "t")]
GLASS_M1 = GLASS_NEWEST[:11]
GLASS_OLD_MULTS = [("transparency_tex_mult", "f"), ("glossiness_tex_mult", "f"), ("ior_tex_mult", "f")]
GLASS_TRANSLUCENCY = GLASS_NEWEST[14:20]
GLASS_M2 = GLASS_M1 + GLASS_OLD_MULTS + [("transparency_tex", "p"), ("glossiness_tex", "p"), ("ior_texture", "p")]
GLASS_M3 = GLASS_M2 + GLASS_TRANSLUCENCY + [("translucency_tex", "p")]
GLASS_M4 = GLASS_M1 + GLASS_OLD_MULTS + GLASS_TRANSLUCENCY + [
    ("transparency_tex", "t"), ("glossiness_tex", "t"), ("ior_texture", "t"), ("translucency_tex", "t")]

MIRROR_NEWEST = [("color", "c"), ("reflection", "c"), ("reflection_tex_mult", "f"), ("cutoff", "f"),
                 ("extra_int", "i"), ("color_tex_mult", "f"), ("reflection_tex", "t"), ("color_tex", "t")]
MIRROR_OLD = [("color", "c"), ("reflection", "c"), ("reflection_tex_mult", "f"), ("fresnel_index", "x"),
              ("cutoff", "f"), ("fresnel_switch", "x"), ("extra_int", "i")]
MIRROR_M1 = MIRROR_OLD + [("reflection_tex", "p")]
MIRROR_M2 = MIRROR_M1 + [("color_tex_mult", "f"), ("color_tex", "p")]
MIRROR_M3 = MIRROR_OLD + [("color_tex_mult", "f"), ("reflection_tex", "t"), ("color_tex", "t")]

GLOSSY_NEWEST = [
    ("color", "c"), ("reflection", "c"), ("hilightGlossiness", "f"), ("reflectionGlossiness", "f"), ("cutoff", "f"),
    ("subdivs", "i"), ("back_side", "i"), ("extra_int", "i"), ("color_tex_mult", "f"),
    ("hilightGlossiness_tex_mult", "f"), ("reflectionGlossiness_tex_mult", "f"), ("reflection_tex_mult", "f"),
    ("color_tex", "t"), ("hilightGlossiness_tex", "t"), ("reflectionGlossiness_tex", "t"), ("reflection_tex", "t"),
    ("anisotropy", "f"), ("anisotropy_rotation", "f")]
GLOSSY_M1 = [("color", "c"), ("reflection", "c"), ("hilightGlossiness", "f"), ("reflectionGlossiness", "f"),
             ("fresnel_index", "x"), ("cutoff", "f"), ("subdivs", "i"), ("fresnel_switch", "x"), ("back_side", "i"),
             ("extra_int", "i")]
GLOSSY_MULTS = [("color_tex_mult", "f"), ("hilightGlossiness_tex_mult", "f"), ("reflectionGlossiness_tex_mult", "f")]
GLOSSY_ANISOTROPY = [("anisotropy", "f"), ("anisotropy_rotation", "f")]
GLOSSY_M2 = GLOSSY_M1 + GLOSSY_MULTS + [("color_tex", "p"), ("hilightGlossiness_tex", "p"),
                                        ("reflectionGlossiness_tex", "p")]
GLOSSY_M3 = GLOSSY_M2 + GLOSSY_ANISOTROPY
GLOSSY_M4 = GLOSSY_M1 + GLOSSY_MULTS + [("color_tex", "t"), ("hilightGlossiness_tex", "t"),
                                        ("reflectionGlossiness_tex", "t")] + GLOSSY_ANISOTROPY

DIFFUSE_NEWEST = [("color", "c"), ("transparency", "c"), ("color_tex_mult", "f"), ("transparency_tex_mult", "f"),
                  ("color_tex", "t"), ("transparency_tex", "t")]
DIFFUSE_M1 = DIFFUSE_NEWEST[:4] + [("color_tex", "p"), ("transparency_tex", "p")]

LIGHT_NEWEST = [("color", "c"), ("transparency", "c"), ("intensity", "f"), ("extra_float", "f"),
                ("color_tex_mult", "f"), ("transparency_tex_mult", "f"), ("color_tex", "t"), ("transparency_tex", "t")]
LIGHT_M1 = [("color", "c"), ("intensity", "f"), ("transparency_tex_mult", "f"), ("transparency_tex", "p")]
LIGHT_M2 = LIGHT_NEWEST[:6] + [("color_tex", "p"), ("transparency_tex", "p")]

GLASS_DEFAULTS = dict(
    color=(1, 1, 1), transparency=(0, 0, 0), fog_color=(1, 1, 1), translucency=(1, 1, 1), ior=1.55, extra_float=1.55,
    cutoff=0.001, fog_color_mult=1, glossiness=1, color_tex_mult=1, transparency_tex_mult=1, glossiness_tex_mult=1,
    ior_tex_mult=1, translucency_tex_mult=1, thickness=1000, scatter_coeff=0, scatter_direction=1, subdivs=8,
    extra_int=5, affect_shadows=0, affect_alpha=0, translucency_on=0, color_tex=None, transparency_tex=None,
    glossiness_tex=None, ior_texture=None, translucency_tex=None, base=("BRDFRefraction", (1, 0, 0)))
MIRROR_DEFAULTS = dict(color=(1, 1, 1), reflection=(1, 1, 1), reflection_tex_mult=1, color_tex_mult=1, cutoff=0.01,
                       extra_int=1, reflection_tex=fresnel(), color_tex=None, base=("BRDFReflection", (1, 0, 0)))
GLOSSY_DEFAULTS = dict(
    color=(1, 1, 1), reflection=(1, 1, 1), hilightGlossiness=1, reflectionGlossiness=1, cutoff=0.01,
    hilightGlossiness_tex_mult=1, reflectionGlossiness_tex_mult=1, color_tex_mult=1, reflection_tex_mult=1,
    anisotropy=0, anisotropy_rotation=0, subdivs=8, extra_int=5, back_side=0, hilightGlossiness_tex=None,
    reflectionGlossiness_tex=None, color_tex=None, reflection_tex=fresnel(), base=("BRDFReflection", (1, 0, 0)))
DIFFUSE_DEFAULTS = dict(color=(0.5, 0.5, 0.5), transparency=(0, 0, 0), color_tex_mult=1, transparency_tex_mult=1,
                        color_tex=None, transparency_tex=None, base=("BRDFDiffuse", (1, 0, 0)))
LIGHT_DEFAULTS = dict(color=(1, 1, 1), transparency=(0, 0, 0), intensity=1, extra_float=1, transparency_tex_mult=1,
                      color_tex_mult=1, transparency_tex=None, color_tex=None, doubleSided=1,
                      base=("BRDFLight", (1, 0, 0)))

# kind -> (newest minor, newest layout, defaults)
KINDS = {GLASS: (6, GLASS_NEWEST, GLASS_DEFAULTS), MIRROR: (5, MIRROR_NEWEST, MIRROR_DEFAULTS),
         PHONG: (6, GLOSSY_NEWEST, GLOSSY_DEFAULTS), BLINN: (6, GLOSSY_NEWEST, GLOSSY_DEFAULTS),
         DIFFUSE: (3, DIFFUSE_NEWEST, DIFFUSE_DEFAULTS), LIGHT: (5, LIGHT_NEWEST, LIGHT_DEFAULTS)}


def pack(layout, values):
    out = b""
    for name, kind in layout:
        v = values[name]
        if kind == "c":
            out += struct.pack("<3f", *v)
        elif kind == "f" or (kind == "x" and isinstance(v, float)):
            out += struct.pack("<f", v)
        elif kind in "ix":
            out += struct.pack("<i", v)
        elif kind == "t":
            out += slot(v)
        elif kind == "p":
            out += wstr(v)
    return out


def newest(kind, values):
    minor, layout, _ = KINDS[kind]
    name, flags = values["base"]
    out = version(minor) + pack(layout, values) + base(name, flags)
    if kind == LIGHT:
        out += struct.pack("<i", values["doubleSided"])
    return out


def expected_after_reading(kind, layout, values, with_base=False):
    """What a new layer holds after reading an older record: the defaults,
    the reflection kinds without their default Fresnel texture, the stored
    fields, file paths as bitmap textures, then the Fresnel choice."""
    want = dict(KINDS[kind][2])
    if kind in (MIRROR, PHONG, BLINN):
        want["reflection_tex"] = None
    for name, t in layout:
        if t in "cfit":
            want[name] = values[name]
        elif t == "p":
            want[name] = bitmap(values[name])
    if ("fresnel_switch", "x") in layout and values["fresnel_switch"]:
        want["reflection_tex"] = fresnel(ior=values["fresnel_index"])
    if with_base:
        want["base"] = values["base"]
    return want


# Random layers.

PATHS = ["", "wood.png", "C:\\maps\\brick \u00e9.png"]


def random_texture(rng):
    choice = rng.randrange(5)
    c = [f32(rng.uniform(-2, 2)) for _ in range(4)]
    if choice == 0:
        return None
    if choice == 1:
        return acolor(*c)
    if choice == 2:
        return fresnel(ior=c[0], white=c[:3], black=c[1:], children=(acolor(*c), None, None, acolor(*c[::-1])))
    if choice == 3:
        return invert(acolor(*c))
    return bitmap(rng.choice(PATHS[1:]))


def random_values(kind, rng, layout=None):
    layout = layout or KINDS[kind][1]
    values = {}
    for name, t in layout:
        if t == "c":
            values[name] = tuple(f32(rng.uniform(-3, 3)) for _ in range(3))
        elif t == "f":
            values[name] = f32(rng.uniform(-1000, 1000))
        elif t == "i":
            values[name] = rng.randrange(-(1 << 31), 1 << 31)
        elif t == "t":
            values[name] = random_texture(rng)
        elif t == "p":
            values[name] = rng.choice(PATHS)
    values["fresnel_index"] = f32(rng.uniform(1, 3))
    values["fresnel_switch"] = rng.choice([0, 0, 1, 7])
    values["base"] = (rng.choice(["", "Layer \u00e9", "BRDFDiffuse"]), tuple(rng.randrange(2) for _ in range(3)))
    values["doubleSided"] = rng.randrange(-5, 5)
    return values


def read_all(probe, kind, records):
    """(read, record of the layer afterwards) for each record, in one run."""
    lines = probe("read", kind, *records).splitlines()
    assert len(lines) == len(records)
    return [(ok == "1", bytes.fromhex(rest)) for ok, rest in map(str.split, lines)]


def read(probe, kind, record):
    return read_all(probe, kind, [record])[0]


# Records of new layers.

def test_new_layer_records_are_byte_exact(probe):
    glass = probe("new", GLASS)
    want = newest(GLASS, GLASS_DEFAULTS)
    assert len(want) == 154 and want[129:133] == b"\x00\x00\x04\x00" and want[-3:] == b"\x01\x00\x00"
    assert bytes.fromhex(glass) == want
    assert len(newest(DIFFUSE, DIFFUSE_DEFAULTS)) == 60
    light = newest(LIGHT, LIGHT_DEFAULTS)
    assert len(light) == 70 and light.endswith(b"\x01\x00\x00\x00")
    mirror = newest(MIRROR, MIRROR_DEFAULTS)
    assert mirror[44:49] == b"\x01" + struct.pack("<i", 1) and mirror[45 + len(fresnel())] == 0
    for kind in KINDS:
        assert bytes.fromhex(probe("new", kind)) == newest(kind, KINDS[kind][2]), kind


# Older records and failing records.

OLDER = [
    (GLASS, 1, GLASS_M1, False), (GLASS, 2, GLASS_M2, False), (GLASS, 3, GLASS_M3, False),
    (GLASS, 4, GLASS_M4, False), (GLASS, 5, GLASS_NEWEST, False),
    (MIRROR, 1, MIRROR_M1, False), (MIRROR, 2, MIRROR_M2, False), (MIRROR, 3, MIRROR_M3, False),
    (MIRROR, 4, MIRROR_M3, True),
    (PHONG, 1, GLOSSY_M1, False), (PHONG, 2, GLOSSY_M2, False), (BLINN, 3, GLOSSY_M3, False),
    (PHONG, 4, GLOSSY_M4, False), (BLINN, 5, GLOSSY_M4, True),
    (DIFFUSE, 1, DIFFUSE_M1, False), (DIFFUSE, 2, DIFFUSE_NEWEST, False),
    (LIGHT, 1, LIGHT_M1, False), (LIGHT, 2, LIGHT_M2, False), (LIGHT, 3, LIGHT_NEWEST, False),
    (LIGHT, 4, LIGHT_NEWEST, True),
]


@pytest.mark.parametrize("kind, minor, layout, with_base", OLDER)
def test_older_records_read_into_their_fields(probe, kind, minor, layout, with_base):
    records, wants = [], []
    for seed in range(3):
        values = random_values(kind, random.Random(seed * 100 + minor * 10 + kind), layout)
        record = version(minor) + pack(layout, values)
        if with_base:
            name, flags = values["base"]
            record += base(name, flags)
        records.append(record)
        wants.append(newest(kind, expected_after_reading(kind, layout, values, with_base)))
    for seed, ((ok, got), want) in enumerate(zip(read_all(probe, kind, records), wants)):
        assert ok, seed
        assert got == want, seed


def test_older_record_landmarks(probe):
    tex = acolor(0.25, 0.5, 0.75)
    glass = dict(GLASS_DEFAULTS, transparency_tex=tex, glossiness_tex=None, ior_texture=None, translucency_tex=None)
    # The first texture child of minor 4 is the transparency texture, of minor 5 the colour texture.
    _, got4 = read(probe, GLASS, version(4) + pack(GLASS_M4, glass))
    _, got5 = read(probe, GLASS, version(5) + pack(GLASS_NEWEST, dict(glass, color_tex=tex, transparency_tex=None)))
    assert got4 == newest(GLASS, dict(GLASS_DEFAULTS, transparency_tex=tex))
    assert got5 == newest(GLASS, dict(GLASS_DEFAULTS, color_tex=tex))
    # Minor 1 keeps the colour multiplier 1.0, the thickness 1000 and the name.
    ok, got1 = read(probe, GLASS, version(1) + pack(GLASS_M1, dict(GLASS_DEFAULTS, ior=2.0)))
    assert ok and got1 == newest(GLASS, dict(GLASS_DEFAULTS, ior=2.0))
    assert struct.unpack_from("<f", got1, 64)[0] == 1.0 and struct.unpack_from("<f", got1, 80)[0] == 1000.0
    assert got1.endswith(wstr("BRDFRefraction") + b"\x01\x00\x00")

    mirror = dict(MIRROR_DEFAULTS, fresnel_index=1.8, fresnel_switch=1, reflection_tex="maps\\chrome.png")
    _, got = read(probe, MIRROR, version(1) + pack(MIRROR_M1, mirror))
    assert got == newest(MIRROR, dict(MIRROR_DEFAULTS, reflection_tex=fresnel(ior=f32(1.8))))
    _, got = read(probe, MIRROR, version(1) + pack(MIRROR_M1, dict(mirror, fresnel_switch=0, reflection_tex="")))
    assert got == newest(MIRROR, dict(MIRROR_DEFAULTS, reflection_tex=None))
    # A newest mirror record without a reflection texture gives none, although Reset made one.
    _, got = read(probe, MIRROR, newest(MIRROR, dict(MIRROR_DEFAULTS, reflection_tex=None)))
    assert got == newest(MIRROR, dict(MIRROR_DEFAULTS, reflection_tex=None))

    # Phong minor 4: the Fresnel choice replaces the texture after the three stored ones.
    phong = dict(GLOSSY_DEFAULTS, fresnel_index=2.5, fresnel_switch=1, color_tex=tex, hilightGlossiness_tex=tex,
                 reflectionGlossiness_tex=invert(tex))
    _, got = read(probe, PHONG, version(4) + pack(GLOSSY_M4, phong))
    assert got == newest(PHONG, dict(phong, reflection_tex=fresnel(ior=2.5), reflection_tex_mult=1.0))


FAILING = [
    # An emissive minor 5 whose base record has major 1: doubleSided keeps the reset's 1.
    ("light base major 1", LIGHT, version(5) + pack(LIGHT_NEWEST, LIGHT_DEFAULTS) + base("L", major=1)
     + struct.pack("<i", 0)),
    ("base record minor 5", DIFFUSE, version(3) + pack(DIFFUSE_NEWEST, DIFFUSE_DEFAULTS) + base("D", minor=5)
     + b"\x00"),
    ("texture kind 99", DIFFUSE, version(3) + pack(DIFFUSE_NEWEST, DIFFUSE_DEFAULTS)[:-2]
     + b"\x01" + struct.pack("<i", 99) + version(1) + b"\x00" + base("D")),
    ("layer major 1", PHONG, version(6, major=1) + newest(PHONG, GLOSSY_DEFAULTS)[4:]),
    ("unknown minor", GLASS, version(7) + newest(GLASS, GLASS_DEFAULTS)[4:]),
    ("failing texture before the Fresnel choice", MIRROR,
     version(3) + pack(MIRROR_M3, dict(MIRROR_DEFAULTS, fresnel_index=1.8, fresnel_switch=1,
                                       reflection_tex=struct.pack("<i", 1) + version(9)))),
    ("texture kind -1", LIGHT, version(3) + pack(LIGHT_NEWEST[:6], LIGHT_DEFAULTS) + b"\x01" + struct.pack("<i", -1)),
]


@pytest.mark.parametrize("case, kind, record", FAILING, ids=[c[0] for c in FAILING])
def test_failing_records(probe, case, kind, record):
    ok, got = read(probe, kind, record)
    assert not ok
    if kind == LIGHT:
        assert got.endswith(struct.pack("<i", 1))


def nested_textures(depth):
    tex = acolor(1, 1, 1)
    for _ in range(depth - 1):
        tex = invert(tex)
    return tex


@pytest.mark.parametrize("depth, ok", [(256, True), (257, False)])
def test_texture_nesting_is_bounded(probe, depth, ok):
    values = dict(DIFFUSE_DEFAULTS, color_tex=nested_textures(depth))
    assert read(probe, DIFFUSE, newest(DIFFUSE, values))[0] == ok


# Random layers: round trips and every truncation.

@pytest.mark.parametrize("kind", sorted(KINDS))
def test_random_layers_round_trip_and_truncations_fail(probe, kind):
    records = [newest(kind, random_values(kind, random.Random(seed * 64 + kind))) for seed in range(4)]
    lines = probe("roundtrip", kind, *records).splitlines()
    assert len(lines) == len(records)
    for record, line in zip(records, lines):
        ok, equal, identical, written = line.split()
        assert (ok, equal, identical) == ("1", "1", "1")
        assert bytes.fromhex(written) == record
    assert probe("prefixes", kind, *records).split() == ["0"] * len(records)


# Assets.

def documents(probe, kind, record=b""):
    first, second = probe("xml", kind, record).split("----\n")
    return first, second


def assets(text):
    return ET.fromstring(text).findall("Asset")


def params(asset):
    return asset.findall("plugin/lumoplugin/parameters/parameter")


def value(param):
    v = param.find("value")
    if v is None:
        return None
    if len(v):
        return tuple(float(c.text) for c in v)
    return v.text


GLASS_PARAMS = ["color", "transparency", "fog_color", "translucency", "affect_shadows", "affect_alpha",
                "translucency_on", "ior", "fog_color_mult", "glossiness", "glossiness_tex_mult", "ior_tex_mult",
                "translucency_tex_mult", "scatter_coeff", "scatter_direction", "thickness", "transparency_tex_mult",
                "cutoff", "color_tex_mult", "subdivs", "transparency_tex", "color_tex", "glossiness_tex",
                "ior_texture", "translucency_tex"]
MIRROR_PARAMS = ["color", "transparency", "color_tex_mult", "transparency_tex_mult", "cutoff", "transparency_tex",
                 "color_tex"]
GLOSSY_PARAMS = ["color", "transparency", "hilightGlossiness", "reflectionGlossiness", "cutoff", "subdivs",
                 "back_side", "color_tex_mult", "hilightGlossiness_tex_mult", "reflectionGlossiness_tex_mult",
                 "transparency_tex_mult", "anisotropy", "anisotropy_rotation", "color_tex", "hilightGlossiness_tex",
                 "reflectionGlossiness_tex", "transparency_tex"]
DIFFUSE_PARAMS = ["color", "transparency", "color_tex_mult", "transparency_tex_mult", "color_tex",
                  "transparency_tex"]
LIGHT_PARAMS = ["color", "transparency", "intensity", "transparency_tex_mult", "color_tex_mult", "doubleSided",
                "color_tex", "transparency_tex"]


@pytest.mark.parametrize("kind, type_name, names, some", [
    (GLASS, "BRDFRefraction", GLASS_PARAMS,
     {"affect_shadows": "0", "affect_alpha": "0", "translucency_on": "0", "subdivs": "8", "ior": "1.55"}),
    (MIRROR, "BRDFReflection", MIRROR_PARAMS,
     {"transparency": (0, 0, 0), "transparency_tex_mult": "1", "cutoff": "0.01"}),
    (PHONG, "BRDFReflection", GLOSSY_PARAMS, {"subdivs": "8", "back_side": "0"}),
    (DIFFUSE, "BRDFDiffuse", DIFFUSE_PARAMS, {"color": (0.5, 0.5, 0.5), "transparency": (0, 0, 0)}),
    (LIGHT, "BRDFLight", LIGHT_PARAMS, {"doubleSided": "1"}),
])
def test_new_layer_assets(probe, kind, type_name, names, some):
    first, second = documents(probe, kind)
    assert first == second
    found = assets(first)
    own = found[-1]
    assert own.get("url") == "/M/" + type_name and own.get("type") == "BRDF" and own.get("layout") == ""
    plugin = own.find("plugin/lumoplugin")
    assert plugin.get("name") == type_name and plugin.get("type") == "BRDF"
    got = params(own)
    assert [p.get("name") for p in got] == names
    assert all(p.get("label") == p.get("name") for p in got)
    by_name = {p.get("name"): p for p in got}
    for name, want in some.items():
        assert value(by_name[name]) == want, name
    # Only the reflection kinds have a texture of their own: the inverted Fresnel one.
    assert len(found) == (2 if kind in (MIRROR, PHONG) else 1)


def test_reflection_assets(probe):
    values = dict(MIRROR_DEFAULTS, reflection=(1.5, 0.25, 0), reflection_tex=fresnel(white=(0.25, 0.5, 1.5)))
    first, second = documents(probe, MIRROR, newest(MIRROR, values))
    assert first == second
    tex, own = assets(first)
    by_name = {p.get("name"): p for p in params(own)}
    assert value(by_name["transparency"]) == (0, 0.75, 1)
    assert tex.get("url") == value(by_name["transparency_tex"]) == "/M/BRDFReflection/transparency_texture/TexFresnel"
    inverted = {p.get("name"): value(p) for p in params(tex)}
    assert inverted["white_color"] == (0.75, 0.5, 0)
    assert inverted["black_color"] == pytest.approx((1 - 65 / 255,) * 3)
    # Phong and Blinn write identical assets.
    glossy = newest(PHONG, dict(GLOSSY_DEFAULTS, reflection=(0.5, 2, 0.125), anisotropy=0.5))
    assert documents(probe, PHONG, glossy) == documents(probe, BLINN, glossy)


@pytest.mark.parametrize("kind, fields, suffixes", [
    (GLASS, ["transparency_tex", "color_tex", "glossiness_tex", "ior_texture", "translucency_tex"],
     ["transparency_texture", "color_texture", "glossy_texture", "ior_texture", "translucency_texture"]),
    (MIRROR, ["transparency_tex", "color_tex"], ["transparency_texture", "color_texture"]),
    (PHONG, ["color_tex", "hilightGlossiness_tex", "reflectionGlossiness_tex", "transparency_tex"],
     ["color_texture", "hilight_glossiness_texture", "reflection_glossiness_texture", "transparency_texture"]),
    (DIFFUSE, ["color_tex", "transparency_tex"], ["color_texture", "transparency_texture"]),
    (LIGHT, ["color_tex", "transparency_tex"], ["color_texture", "transp_texture"]),
])
def test_texture_assets_come_first_under_their_child_urls(probe, kind, fields, suffixes, tmp_path):
    layout, defaults = KINDS[kind][1], KINDS[kind][2]
    values = dict(defaults, base=("Coat & <1>", (0, 1, 0)))
    for i, (name, t) in enumerate(layout):
        if t == "t":
            values[name] = acolor(0.125 * i, 0, 0)
    first, _ = documents(probe, kind, newest(kind, values))
    *texs, own = assets(first)
    own_url = "/M/Coat & <1>"
    assert own.get("url") == own_url
    refs = {p.get("name"): value(p) for p in params(own)}
    assert [t.get("url") for t in texs] == [own_url + "/" + s + "/TexAColor" for s in suffixes]
    assert [refs[f] for f in fields] == [t.get("url") for t in texs]
    if shutil.which("xmllint"):
        path = tmp_path / "layer.xml"
        path.write_text(first, encoding="utf-8")
        subprocess.run(["xmllint", "--noout", str(path)], check=True)
