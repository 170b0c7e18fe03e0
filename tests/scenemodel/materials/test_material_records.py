# Material records checked against Python's own reading: struct builds the
# records (new, older, failing and nested ones), scene collection records and
# material files from their layouts, and xml.etree and xmllint read the asset
# documents of material trees and their layouts.
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from probe_server import serving  # noqa: E402

SINGLE, LAYERED, MULTI, BUMP, INSTANCE, TWO_SIDED, LINKED, SKP, OVERRIDE, DISPLACED, EXCLUSION, ALPHA, BLEND, \
    REFERENCE, TOON = range(15)
GLASS_LAYER, DIFFUSE_LAYER = 1, 2


def sanitized():
    return os.environ.get("LUMO_SANITIZE", "0") in ("1", "ON", "TRUE")


# Outside the sanitizer tree a probe that sizes anything from a damaged count
# fails to allocate instead of passing. The limit is the server's, so that the
# commands that may run in it need no child for it.
ADDRESS_SPACE = 0 if sanitized() else 1 << 30


@pytest.fixture(scope="module")
def probe_server():
    yield from serving("MATERIAL_PROBE", limit_as=ADDRESS_SPACE)


@pytest.fixture(scope="module")
def probe(probe_server):
    def run(*args, records=()):
        text = "".join(r.hex() + "\n" for r in records)
        done = probe_server.run(args, input=text.encode(), timeout=120)
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        return done.stdout.decode()

    return run


# Record pieces.

def version(minor, major=0):
    return struct.pack("<HH", major, minor)


def i32(*values):
    return struct.pack("<%di" % len(values), *values)


def u32(*values):
    return struct.pack("<%dI" % len(values), *values)


def f32(*values):
    return struct.pack("<%df" % len(values), *values)


def wstr(text):
    data = text.encode("utf-8")
    return u32(len(data)) + data


NO, YES = b"\x00", b"\x01"
BLACK = f32(0, 0, 0)


def base(name="DefaultMaterial", uuid=""):
    return version(2) + wstr(name) + wstr(uuid)


def child(kind, record):
    return i32(kind) + record


def slot(record):
    return NO if record is None else YES + record


def layered(name, uuid=""):
    """A layered material without layers, record 0.4."""
    return version(4) + u32(0) + i32(1, 0, 1, 1) + base(name, uuid) + i32(0)


INNER = child(LAYERED, layered("Inner"))
DIFFUSE = (version(3) + f32(0.5, 0.5, 0.5) + BLACK + f32(1, 1) + NO + NO
           + version(4) + wstr("BRDFDiffuse") + b"\x01\x00\x00")


def alpha(inner):
    return version(1) + base("") + slot(None if inner is None else child(ALPHA, inner)) + NO + f32(1, 1)


def nested(depth):
    """An alpha contribution holding `depth` alpha contributions, one inside the other."""
    record = alpha(None)
    for _ in range(depth):
        record = alpha(record)
    return record


def read(probe, kind, record, *taken):
    ok, written, data = (probe("read", kind, *taken, records=[record]).strip().split(" ") + [""])[:3]
    return ok == "1", written == "1", bytes.fromhex(data)


# New records.

TWO_SIDED_HEAD = version(3) + NO * 3 + BLACK + f32(1) + NO + NO + BLACK + f32(1)
NEW = [
    (TWO_SIDED, TWO_SIDED_HEAD + base()),
    (TOON, version(2) + NO + f32(1.5, 1.0) + NO + f32(1.0, 1.0) + NO + f32(0.0, 1.0) + NO + BLACK + f32(1.0) + NO
     + f32(0.95, 0.02, 0.7, 1.0) + YES + NO + base() + NO + f32(1.5)),
    (DISPLACED, version(2) + base() + NO + NO + f32(1.0, 0.0, 4.0) + i32(256, 1, 1, 1)),
    (OVERRIDE, version(1) + base() + NO * 5 + BLACK * 4 + f32(1, 1, 1, 1) + NO * 4),
    (EXCLUSION, version(3) + i32(0) + NO + u32(0) + base() + YES),
    (ALPHA, version(1) + base() + NO + NO + f32(1.0, 1.0)),
    (BLEND, version(1) + base() + NO + NO + f32(75.0, 150.0)),
    (LAYERED, layered("DefaultMaterial")),
    (MULTI, version(2) + u32(0) + base()),
    (INSTANCE, version(1) + base()),
    (SKP, version(1) + base() + NO + NO + NO),
    (REFERENCE, version(2) + base() + wstr("") + NO),
]


def test_the_two_sided_head_is_41_bytes():
    assert len(TWO_SIDED_HEAD) == 41


@pytest.mark.parametrize("kind, want", NEW, ids=[str(k) for k, _ in NEW])
def test_new_records_are_byte_exact(probe, kind, want):
    assert probe("new", kind).split() == ["1", want.hex()]


@pytest.mark.parametrize("kind", [SINGLE, BUMP, LINKED])
def test_a_record_that_needs_a_child_writes_nothing_without_it(probe, kind):
    assert probe("new", kind).strip() == "0"


def test_a_reference_to_an_unknown_uuid_stores_no_material(probe):
    ok, written, data = read(probe, REFERENCE, version(1) + base("R", "r-uuid") + wstr("no-such-uuid"))
    assert (ok, written) == (True, True)
    assert data == version(2) + base("R", "r-uuid") + wstr("no-such-uuid") + NO


# Older records, read into a material named "Before" with the uuid
# "before-uuid", then written as the newest record.

KEPT = base("Before", "before-uuid")
OLDER = [
    ("layered 0.1 name without its digits", LAYERED, version(1) + u32(0) + i32(0, 7) + wstr("Wall2"), [],
     version(4) + u32(0) + i32(0, 7, 1, 1) + base("Wall", "") + i32(0)),
    ("layered 0.1 name taken", LAYERED, version(1) + u32(0) + i32(1, 0) + wstr("Wall2"), ["wall"],
     version(4) + u32(0) + i32(1, 0, 1, 1) + base("Wall1", "") + i32(0)),
    ("layered 0.1 empty name", LAYERED, version(1) + u32(0) + i32(1, 0) + wstr(""), [],
     layered("DefaultMaterial")),
    ("layered 0.2", LAYERED, version(2) + u32(1) + child(DIFFUSE_LAYER, DIFFUSE) + i32(0, 3) + base("L2", "u2"), [],
     version(4) + u32(1) + child(DIFFUSE_LAYER, DIFFUSE) + i32(0, 3, 1, 1) + base("L2", "u2") + i32(0)),
    ("layered 0.3", LAYERED, version(3) + u32(0) + i32(1, 2, 3, 4) + base("L3", "u3"), [],
     version(4) + u32(0) + i32(1, 2, 3, 4) + base("L3", "u3") + i32(0)),
    ("single 0.1", SINGLE, version(1) + i32(4, 5) + wstr("S7") + child(DIFFUSE_LAYER, DIFFUSE), [],
     version(2) + i32(4, 5) + child(DIFFUSE_LAYER, DIFFUSE) + base("S", "before-uuid")),
    ("multi 0.1", MULTI, version(1) + u32(1) + INNER + wstr(""), [],
     version(2) + u32(1) + INNER + base("DefaultMaterial", "before-uuid")),
    ("bump 0.1 without a path", BUMP, version(1) + wstr("Bumpy") + wstr("") + f32(0.5) + INNER, [],
     version(3) + f32(0.5) + NO + INNER + base("Bumpy", "before-uuid")),
    ("bump 0.2 keeps an empty name", BUMP, version(2) + wstr("") + f32(1.5) + NO + INNER, [],
     version(3) + f32(1.5) + NO + INNER + base("", "before-uuid")),
    ("bump 0.2 keeps a taken name", BUMP, version(2) + wstr("Taken") + f32(1.5) + NO + INNER, ["Taken"],
     version(3) + f32(1.5) + NO + INNER + base("Taken", "before-uuid")),
    ("two-sided 0.1", TWO_SIDED, version(1) + NO + NO + NO + f32(0.5, 0.25, 0.125, 2.0) + YES, [],
     version(3) + NO * 3 + f32(0.5, 0.25, 0.125, 2.0) + YES + NO + BLACK + f32(1.0) + KEPT),
    ("two-sided 0.2", TWO_SIDED, version(2) + slot(INNER) + NO * 2 + BLACK + f32(1) + NO + NO + f32(1, 1, 1, 3), [],
     version(3) + slot(INNER) + NO * 2 + BLACK + f32(1) + NO + NO + f32(1, 1, 1, 3) + KEPT),
    ("displaced 0.1", DISPLACED, version(1) + base("D", "d-uuid") + NO + NO + f32(2.5), [],
     version(2) + base("D", "d-uuid") + NO + NO + f32(2.5, 0.0, 4.0) + i32(256, 1, 1, 1)),
    ("exclusion 0.1 keeps name and uuid", EXCLUSION, version(1) + i32(3) + NO + u32(2) + wstr("a") + wstr("B"), [],
     version(3) + i32(3) + NO + u32(2) + wstr("a") + wstr("B") + KEPT + YES),
    ("exclusion 0.2", EXCLUSION, version(2) + i32(0) + NO + u32(0) + base("E", "e-uuid"), [],
     version(3) + i32(0) + NO + u32(0) + base("E", "e-uuid") + YES),
    ("toon 0.1", TOON, version(1) + NEW[1][1][4:-5].replace(f32(0.95), f32(0.5)), [],
     NEW[1][1].replace(f32(0.95), f32(0.5))),
    ("base record 0.1 keeps the uuid", INSTANCE, version(1) + version(1) + wstr("I"), [],
     version(1) + base("I", "before-uuid")),
    ("skp two-sided", SKP, version(1) + base("K", "k") + slot(INNER) + NO + YES, [],
     version(1) + base("K", "k") + slot(INNER) + NO + YES),
    ("linked with a text id", LINKED, version(1) + version(1) + u32(1) + wstr("Host") + INNER + base("L", "l"), [],
     version(1) + version(1) + u32(1) + wstr("Host") + INNER + base("L", "l")),
]


@pytest.mark.parametrize("case, kind, record, taken, want", OLDER, ids=[c[0] for c in OLDER])
def test_older_records_read_into_the_newest(probe, case, kind, record, taken, want):
    assert read(probe, kind, record, *taken) == (True, True, want)


def test_bump_0_1_turns_its_path_into_a_bitmap_texture(probe):
    path = "C:\\maps\\bump & dent.png"
    ok, written, data = read(probe, BUMP, version(1) + wstr("Bumpy") + wstr(path) + f32(0.5) + INNER)
    assert (ok, written) == (True, True)
    head = version(3) + f32(0.5) + YES + i32(0)
    assert data.startswith(head) and data.endswith(INNER + base("Bumpy", "before-uuid"))
    assert wstr(path) in data[len(head):]


HUGE = 0xFFFFFFFF
FAILING = [
    ("major 1", ALPHA, version(1, major=1) + alpha(None)[4:]),
    ("layered minor 5", LAYERED, version(5) + layered("X")[4:]),
    ("override minor 2", OVERRIDE, version(2) + NEW[3][1][4:]),
    ("toon minor 3", TOON, version(3) + NEW[1][1][4:]),
    ("linked minor 2", LINKED, version(2) + version(1) + u32(2) + i32(0) + INNER + base("L")),
    ("id kind 3", LINKED, version(1) + version(1) + u32(3) + i32(0) + INNER + base("L")),
    ("id kind -1", LINKED, version(1) + version(1) + i32(-1) + i32(0) + INNER + base("L")),
    ("material kind 15", ALPHA, version(1) + base("") + YES + i32(15) + alpha(None)),
    ("material kind -1", MULTI, version(2) + u32(1) + i32(-1) + alpha(None) + base()),
    ("texture kind 99", BUMP, version(3) + f32(1) + YES + i32(99) + version(1) + INNER + base()),
    ("layer kind 3", LAYERED, version(4) + u32(1) + i32(3) + DIFFUSE + i32(1, 0, 1, 1) + base() + i32(0)),
    ("layer count beyond the bytes", LAYERED, version(4) + u32(HUGE) + child(DIFFUSE_LAYER, DIFFUSE) * 4),
    ("layer count one too many", LAYERED, version(4) + u32(2) + child(DIFFUSE_LAYER, DIFFUSE) + i32(1, 0, 1, 1)
     + base() + i32(0)),
    ("sub-material count beyond the bytes", MULTI, version(2) + u32(HUGE) + INNER * 4),
    ("name count beyond the bytes", EXCLUSION, version(3) + i32(0) + NO + u32(HUGE) + wstr("a") * 8),
    ("base material missing", BUMP, version(3) + f32(1) + NO),
]


@pytest.mark.parametrize("case, kind, record", FAILING, ids=[c[0] for c in FAILING])
def test_failing_records(probe, case, kind, record):
    assert not read(probe, kind, record)[0]


@pytest.mark.parametrize("depth, ok", [(256, True), (257, False)])
def test_material_nesting_is_bounded(probe, depth, ok):
    assert read(probe, ALPHA, nested(depth))[0] == ok


# The tree of material_tree.h: every kind, children of every family.

@pytest.fixture(scope="module")
def tree(probe):
    record, roundtrip = probe("tree").split("\n")[:2]
    assert roundtrip == "1 1"
    return bytes.fromhex(record)


def test_no_prefix_of_the_tree_reads(probe, tree):
    assert probe("prefixes", MULTI, records=[tree]).split() == ["0"]


def test_damaged_trees_fail_or_read_without_harm(probe, tree):
    count = 10000
    read_ok, failed = map(int, probe("mutate", MULTI, 20240501, count, records=[tree]).split())
    assert read_ok + failed == count
    assert failed > 0


@pytest.fixture(scope="module")
def document(probe, tmp_path_factory):
    """The tree's asset document, checked by xmllint; the cases only read it."""
    text = probe("tree-xml")
    path = tmp_path_factory.mktemp("document") / "tree.xml"
    path.write_text(text, encoding="utf-8")
    if shutil.which("xmllint") is None:
        pytest.fail("xmllint is missing (libxml2-utils)")
    lint = subprocess.run(["xmllint", "--noout", str(path)], capture_output=True, timeout=60)
    assert lint.returncode == 0, lint.stderr.decode(errors="replace")
    return ET.parse(path).getroot()


def read_document(probe, kind, record=b""):
    return ET.fromstring(probe("xml", kind, records=[record]))


NEW_ASSETS = [
    (LAYERED, "MtlTormak", ["double_sided", "brdfs"]),
    (BUMP, "MtlBump", ["bump_tex_mult", "base_mtl", "bump_tex"]),
    (TWO_SIDED, "Mtl2Sided", ["front", "back", "translucency_tex", "transparency_tex", "translucency",
                              "transparency", "translucency_tex_mult", "transparency_tex_mult", "force_1sided"]),
    (SKP, "MtlSkp2Sided", ["front", "back", "force_1sided"]),
    (EXCLUSION, "MtlObjectExclusion", ["base_mtl", "mode", "short_circuit", "objects"]),
    (ALPHA, "MtlAlphaContribution", ["alpha", "alpha_tex_mult", "base_mtl", "alpha_tex"]),
    (BLEND, "MtlAngleBlend", ["mtl_one", "mtl_two", "start_angle", "stop_angle"]),
    (TOON, "MtlToon", None),
] + [(kind, None, None) for kind in (SINGLE, MULTI, INSTANCE, LINKED, OVERRIDE, DISPLACED, REFERENCE)]


@pytest.mark.parametrize("kind, type_name, names", NEW_ASSETS, ids=[str(k) for k, _, _ in NEW_ASSETS])
def test_new_materials_write_their_own_asset_or_none(probe, kind, type_name, names):
    found = read_document(probe, kind).findall("Asset")
    if type_name is None:
        assert found == []
        return
    assert len(found) == 1
    asset = found[0]
    assert asset.get("url") == "/scene/DefaultMaterial"
    assert (asset.get("type"), plugin_type(asset)) == ("material", type_name)
    assert asset.get("layout") == ("deflmmat" if kind == LAYERED else "")
    if names is not None:
        assert [p.get("name") for p in parameters(asset)] == names
    # Absent children are still referred to, without a value.
    for p in parameters(asset):
        if p.get("type") == "plugin":
            assert p.find("value") is None
        if p.get("type") == "list":
            assert p.find("value/list") is not None and len(p.find("value/list")) == 0


def test_wrappers_without_assets_pass_their_url_on(probe):
    # A displaced material "D" holding an override "E" holding a layered "Lit":
    # only the override leaves the url as it was given.
    override = version(1) + base("E") + slot(child(LAYERED, layered("Lit"))) + NO * 4 + BLACK * 4 + f32(1, 1, 1, 1) \
        + NO * 4
    displaced = version(2) + base("D") + slot(child(OVERRIDE, override)) + NO + f32(1.0, 0.0, 4.0) + i32(256, 1, 1, 1)
    assert [a.get("url") for a in read_document(probe, DISPLACED, displaced).findall("Asset")] == ["/scene/D/Lit"]
    assert [a.get("url") for a in read_document(probe, OVERRIDE, override).findall("Asset")] == ["/scene/Lit"]


def assets_by_url(root):
    return {a.get("url"): a for a in root.findall("Asset")}


def parameters(asset):
    return asset.findall("plugin/lumoplugin/parameters/parameter")


def plugin_type(asset):
    return asset.find("plugin/lumoplugin").get("name")


def test_every_reference_names_an_earlier_asset(document):
    seen = []
    references = 0
    for asset in document.findall("Asset"):
        for p in parameters(asset):
            values = [v.text for v in p.findall("value")] if p.get("type") == "plugin" else []
            if p.get("listType") == "plugin":
                values = [e.text for e in p.findall("value/list/entry")]
            for v in values:
                references += 1
                assert v in seen, (asset.get("url"), p.get("name"), v)
        seen.append(asset.get("url"))
    assert references > 20
    assert len(set(seen)) == len(seen)


def test_layered_assets_list_their_layers(document):
    layered = [a for a in document.findall("Asset") if plugin_type(a) == "MtlTormak"]
    assert [a.get("url").rsplit("/", 1)[1] for a in layered] == ["A&B <1>", "Inside", "Under"]
    brdf_urls = {a.get("url") for a in document.findall("Asset") if a.get("type") == "BRDF"}
    for asset in layered:
        assert asset.get("layout") == "deflmmat"
        names = [p.get("name") for p in parameters(asset)]
        assert names == ["double_sided", "brdfs"]
        entries = [e.text for e in asset.findall(".//parameter[@name='brdfs']/value/list/entry")]
        assert entries and all(e in brdf_urls and e.startswith(asset.get("url") + "/") for e in entries)
    front = layered[0]
    assert [e.text for e in front.findall(".//parameter[@name='brdfs']/value/list/entry")] == [
        front.get("url") + "/BRDFDiffuse", front.get("url") + "/BRDFReflection"]


def test_a_name_with_markup_is_referred_to_by_its_url(document):
    sides = [a for a in document.findall("Asset") if plugin_type(a) == "Mtl2Sided"][0]
    front = [p for p in parameters(sides) if p.get("name") == "front"][0]
    assert front.find("value").text == sides.get("url") + "/A&B <1>"
    assert front.find("value").text in assets_by_url(document)


def test_toon_asset_has_its_21_parameters_in_asset_order(document):
    toon = [a for a in document.findall("Asset") if plugin_type(a) == "MtlToon"][0]
    names = [p.get("name") for p in parameters(toon)]
    assert names == ["base_mtl", "color_tex", "distort_tex", "opacity_tex", "width_tex", "color", "color_tex_mult",
                     "distort", "distort_tex_mult", "opacity", "opacity_tex_mult", "width", "width_tex_mult",
                     "z_threshold", "trace_bias", "normal_threshold", "line_units", "silhouette_mult",
                     "do_secondary", "divide_by_distance", "do_silhouette_mult"]
    by_name = {p.get("name"): p for p in parameters(toon)}
    assert by_name["width_tex"].find("value").text == toon.get("url") + "/width_tex/TexAColor"
    assert by_name["color_tex"].find("value") is None
    assert by_name["line_units"].find("value").text == "2"


def test_exclusion_names_keep_their_characters(document):
    exclusion = [a for a in document.findall("Asset") if plugin_type(a) == "MtlObjectExclusion"][0]
    by_name = {p.get("name"): p for p in parameters(exclusion)}
    assert [p.get("name") for p in parameters(exclusion)] == ["base_mtl", "mode", "short_circuit", "objects"]
    assert [s.text for s in by_name["objects"].findall("value/list/string")] == ['"T\u00fcr"', '"a&b"']
    assert by_name["mode"].find("value").text == "5"


def test_wrappers_hand_their_urls_down(document):
    urls = [a.get("url") for a in document.findall("Asset")]
    blend = "/scene/Blend"
    assert urls[-1] == blend
    assert blend + "/Toon/Bump/Sides/A&B <1>" in urls
    assert blend + "/Toon/Bump/bump_tex/TexNoise" in urls
    assert blend + "/Exclude/Alpha/alpha_tex/TexBitmap" in urls
    # Each wrapper's own asset follows the assets of its children.
    assert urls.index(blend + "/Toon/Bump") > urls.index(blend + "/Toon/Bump/Sides")
    alpha = assets_by_url(document)[blend + "/Exclude/Alpha"]
    assert [p.get("name") for p in parameters(alpha)] == ["alpha", "alpha_tex_mult", "base_mtl", "alpha_tex"]


# The scene material collection's record.

def collection(probe, record):
    ok, count, data = probe("collection", records=[record]).split()
    return ok == "1", int(count), bytes.fromhex(data)


def collection_record(names, uuids):
    entries = b"".join(child(LAYERED, layered(n, uuids[n])) for n in names)
    pairs = b"".join(wstr(u) + wstr(n) for u, n in sorted(((uuids[n], n) for n in names), key=lambda p: p[0].lower()))
    return version(2) + u32(len(names)) + entries + u32(len(names)) + pairs


def test_a_collection_is_written_in_case_insensitive_order(probe):
    uuids = {"b": "U-2", "_x": "u-3", "A": "u-1"}
    scrambled = version(2) + u32(3) + b"".join(child(LAYERED, layered(n, uuids[n])) for n in ["b", "A", "_x"]) \
        + u32(3) + wstr("u-3") + wstr("_x") + wstr("U-2") + wstr("b") + wstr("u-1") + wstr("A")
    ordered = sorted(uuids, key=str.lower)
    assert ordered == ["_x", "A", "b"]
    want = collection_record(ordered, uuids)
    assert collection(probe, scrambled) == (True, 3, want)
    assert collection(probe, want) == (True, 3, want)


def test_a_collection_record_with_a_huge_count_is_refused(probe):
    ok, count, data = collection(probe, version(2) + u32(0x7FFFFFFF) + child(LAYERED, layered("A")) + u32(0))
    assert (ok, count, data) == (False, 0, version(2) + u32(0) + u32(0))


# Material layouts.

def layout(probe, name):
    text = probe("layout", name)
    return text, ET.fromstring(text)


def assert_references_name_earlier_assets(root):
    seen = []
    for asset in root.findall("Asset"):
        for p in parameters(asset):
            values = [v.text for v in p.findall("value")] if p.get("type") == "plugin" else []
            if p.get("listType") == "plugin":
                values = [e.text for e in p.findall("value/list/entry")]
            for v in values:
                assert v in seen, (asset.get("url"), p.get("name"), v)
        seen.append(asset.get("url"))


def material_assets(root):
    return [(a.get("layout"), a.get("url"), plugin_type(a)) for a in root.findall("Asset")
            if a.get("type") == "material"]


def param_names(asset):
    return [p.get("name") for p in parameters(asset)]


def value_of(asset, name):
    found = [p for p in parameters(asset) if p.get("name") == name]
    assert len(found) == 1, name
    value = found[0].find("value")
    return None if value is None else value.text


BUMP_GROUP = ["bump_on", "bump_tex_mult", "bump_tex"]
DISPLACE_GROUP = ["displace_on", "displace_shift", "displace_edge_length", "displace_tex_mult", "displace_max_subdivs",
                  "displace_continuity", "displace_view_dependent", "displace_use_globals", "displace_tex"]
ENVIRONMENT_GROUP = ["gi_tex", "bg_tex", "reflect_tex", "refract_tex", "gi_color", "bg_color", "reflect_color",
                     "refract_color", "bg_tex_mult", "gi_tex_mult", "reflect_tex_mult", "refract_tex_mult",
                     "override_bg", "override_gi", "override_reflect", "override_refract"]
TOON_PARAMETERS = ["lineColorTex", "distortTex", "opacityTex", "lineWidthTex", "lineColor", "lineColorTexMult",
                   "distort", "distortTexMult", "opacity", "opacityTexMult", "lineWidth", "lineWidthTexMult",
                   "zThreshold", "traceBias", "normalThreshold", "silhouetteMult", "doSecondary", "divideByDist",
                   "doSilhouetteMult"]


@pytest.mark.parametrize("name", ["single", "multi", "instance"])
def test_materials_without_a_layout_or_layered_material_give_an_empty_document(probe, name):
    assert probe("layout", name) == "<Assets>\n</Assets>\n"


LAYOUTS = [
    ("layered", [("deflmmat", "/Bare", "MtlTormak")]),
    ("chain", [("deflmmat", "/A&B <1>", "MtlTormak")]),
    ("groups", [("deflmmat", "/Alpha", "MtlTormak")]),
    ("blend-twice", [("deflmmat", "/Same", "MtlTormak"), ("deflmmat", "/Same", "MtlTormak"),
                     ("AngleBlendMatLayout", "/Twice", "MtlAngleBlend")]),
    ("two-sided-no-back", [("deflmmat", "/Front", "MtlTormak"), ("TwoSidedMatLayout", "/Sides", "Mtl2Sided")]),
    ("toon-empty", [("ToonMatLayout", "/Toon", "MtlToon")]),
    ("toon-over-two-sided", [("deflmmat", "/Sides", "MtlTormak"), ("ToonMatLayout", "/Toon", "MtlToon")]),
    ("reference-without-uuid", [("deflmmat", "/Ref", "MtlTormak"), ("deflmmat", "/Back", "MtlTormak"),
                                ("SkpTwoSidedMatLayout", "/Host sides", "MtlSkp2Sided")]),
]


@pytest.mark.parametrize("name, assets", LAYOUTS, ids=[c[0] for c in LAYOUTS])
def test_layouts_and_their_assets(probe, tmp_path, name, assets):
    text, root = layout(probe, name)
    path = tmp_path / "layout.xml"
    path.write_text(text, encoding="utf-8")
    lint = subprocess.run(["xmllint", "--noout", str(path)], capture_output=True, timeout=60)
    assert lint.returncode == 0, lint.stderr.decode(errors="replace")
    assert root.tag == "Assets"
    assert material_assets(root) == assets
    assert_references_name_earlier_assets(root)


def last_asset(probe, name):
    return layout(probe, name)[1].findall("Asset")[-1]


def test_a_bump_around_a_displacement_is_one_flattened_asset(probe):
    root = layout(probe, "chain")[1]
    asset = root.findall("Asset")[-1]
    assert param_names(asset) == ["double_sided", "brdfs"] + BUMP_GROUP + DISPLACE_GROUP
    assert value_of(asset, "bump_tex") == "/A&B <1>/bump_tex/TexBitmap"
    assert value_of(asset, "displace_tex") == "/A&B <1>/displace_tex/TexNoise"
    assert value_of(asset, "bump_tex_mult") == "0.5"
    assert (value_of(asset, "displace_shift"), value_of(asset, "displace_max_subdivs")) == ("0.25", "64")
    assert [e.text for e in asset.findall(".//parameter[@name='brdfs']/value/list/entry")] == [
        "/A&B <1>/BRDFDiffuse", "/A&B <1>/BRDFReflection"]
    # The texture assets first, bump before displacement, then the layers.
    urls = [a.get("url") for a in root.findall("Asset")]
    assert urls.index("/A&B <1>/bump_tex/TexBitmap") < urls.index("/A&B <1>/displace_tex/TexNoise") \
        < urls.index("/A&B <1>/BRDFDiffuse")


def test_the_first_wrapper_of_each_kind_gives_its_group_in_a_fixed_order(probe):
    root = layout(probe, "groups")[1]
    asset = root.findall("Asset")[-1]
    assert param_names(asset) == ["double_sided", "brdfs"] + BUMP_GROUP + DISPLACE_GROUP + ENVIRONMENT_GROUP + [
        "ignore_objects", "short_circuit", "alpha", "alpha_tex_mult", "alpha_tex"]
    assert value_of(asset, "bump_tex_mult") == "0.25"
    assert value_of(asset, "ignore_objects") == "1"
    assert (value_of(asset, "bg_tex_mult"), value_of(asset, "gi_tex_mult")) == ("2", "3")
    # An environment override with only a reflection texture: one texture
    # asset, four texture parameters.
    assert [value_of(asset, n) for n in ENVIRONMENT_GROUP[:4]] == [None, None, "/Alpha/reflect_tex/TexNoise", None]
    assert [a.get("url") for a in root.findall("Asset") if a.get("type") == "texture"] == [
        "/Alpha/reflect_tex/TexNoise"]
    assert [e.text for e in asset.findall(".//parameter[@name='brdfs']/value/list/entry")] == ["/Alpha/BRDFDiffuse"]


def test_layout_parameters(probe):
    twice = last_asset(probe, "blend-twice")
    assert param_names(twice) == ["mtl_one", "mtl_two", "start_angle", "stop_angle"]
    assert (value_of(twice, "mtl_one"), value_of(twice, "mtl_two")) == ("/Same", "/Same")
    sides = last_asset(probe, "two-sided-no-back")
    assert param_names(sides) == ["front", "translucency", "force_1sided"]
    assert value_of(sides, "force_1sided") == "1"
    toon = last_asset(probe, "toon-empty")
    assert param_names(toon) == TOON_PARAMETERS
    assert [value_of(toon, n) for n in TOON_PARAMETERS[:4]] == [None] * 4
    toon = last_asset(probe, "toon-over-two-sided")
    assert param_names(toon) == ["base_mtl"] + TOON_PARAMETERS
    assert value_of(toon, "base_mtl") == "/Sides"
    assert value_of(toon, "lineWidthTex") == "/Toon/width_tex/TexNoise"
    host = last_asset(probe, "reference-without-uuid")
    assert param_names(host) == ["back", "force_1sided"]


def test_a_flattened_asset_of_a_two_sided_base_takes_its_first_layered_material(probe):
    root = layout(probe, "toon-over-two-sided")[1]
    sides = [a for a in root.findall("Asset") if a.get("url") == "/Sides"][0]
    assert [e.text for e in sides.findall(".//parameter[@name='brdfs']/value/list/entry")] == ["/Sides/BRDFDiffuse"]


# Material files.

BRICK_DIFFUSE = (version(3) + f32(0.75, 0.25, 0.5) + BLACK + f32(1, 1) + NO + NO
                 + version(4) + wstr("BRDFDiffuse") + b"\x01\x00\x00")
BRICK = child(LAYERED, version(4) + u32(1) + child(DIFFUSE_LAYER, BRICK_DIFFUSE) + i32(1, 0, 1, 1) + base("Brick")
              + i32(0))


def kelmat_read(probe, path):
    ok, count, names, equal = probe("kelmat-read", path).split()
    return ok == "1", int(count), names, equal == "1"


def test_a_material_file_is_header_block_count_and_blocks(probe, tmp_path):
    path = tmp_path / "brick.kelmat"
    assert probe("kelmat-write", path, 1).strip() == "1"
    data = path.read_bytes()
    blocks = struct.unpack_from("<I", data, 8)[0]
    assert blocks == 1 and len(data) == 12 + 4096 * blocks
    assert data[:12] == version(3) + u32(1) + u32(blocks)
    assert data[12:12 + len(BRICK)] == BRICK
    assert data[12 + len(BRICK):] == bytes(4096 * blocks - len(BRICK))
    assert kelmat_read(probe, path) == (True, 1, "Brick", True)


def with_carriage_returns(payload):
    out = bytearray(b"\r")
    for i in range(0, len(payload), 5):
        out += payload[i:i + 5] + b"\r"
    return bytes(out)


def test_older_material_files_read_their_raw_payload(probe, tmp_path):
    assert b"\r" not in BRICK
    for minor, payload in [(2, BRICK), (1, with_carriage_returns(BRICK)), (2, BRICK + b"trailing bytes")]:
        path = tmp_path / ("minor%d.kelmat" % minor)
        path.write_bytes(version(minor) + u32(1) + payload)
        assert kelmat_read(probe, path) == (True, 1, "Brick", True), minor


def test_refused_material_files_leave_the_library(probe, tmp_path):
    written = tmp_path / "brick.kelmat"
    assert probe("kelmat-write", written, 1).strip() == "1"
    blocks = written.read_bytes()[8:]
    refused = [
        ("empty", b""), ("a short header", version(3) + u32(1)[:3]),
        ("0 materials", version(3) + u32(0) + blocks), ("major 1", version(3, 1) + u32(1) + blocks),
        ("minor 0", version(0) + u32(1) + blocks), ("minor 4", version(4) + u32(1) + blocks),
        ("a count beyond the data", version(3) + u32(2) + blocks),
        ("0x7FFFFFFF materials", version(3) + u32(0x7FFFFFFF) + blocks),
        ("0x7FFFFFFF materials, minor 2", version(2) + u32(0x7FFFFFFF) + BRICK * 3),
        ("a block missing", version(3) + u32(1) + u32(2) + blocks[4:]),
        ("an unknown kind after a good one", version(2) + u32(2) + BRICK + i32(15) + BRICK[4:]),
        ("a record cut short", version(2) + u32(1) + BRICK[:-1]),
    ]
    for what, data in refused:
        path = tmp_path / "refused.kelmat"
        path.write_bytes(data)
        assert kelmat_read(probe, path)[:3] == (False, 1, "Kept"), what


def test_files_that_are_no_material_files(probe, tmp_path):
    cases = [
        ("XML after a byte order mark", "\ufeff \r\n<Assets>\u00e9t\u00e9</Assets>\n".encode(), "binary",
         "\ufeff \r\n<Assets>\u00e9t\u00e9</Assets>\n"),
        ("cut at a zero byte", b"<Assets/>X\0more", "binary", "<Assets/>X"),
        ("not markup", b"PK\3\4 an archive <x>", "binary", ""),
        ("a minor-1 file that does not read", version(1) + u32(1) + b"garbage", "text", ""),
        ("too short for a header", b"<a", "binary", "<a"),
        ("empty", b"", "binary", ""),
    ]
    for what, data, mode, text in cases:
        path = tmp_path / "other.bin"
        path.write_bytes(data)
        assert probe("kelmat-mode", path).strip() == mode, what
        assert probe("kelmat-xml", path) == text, what
    missing = tmp_path / "missing.kelmat"
    assert (probe("kelmat-mode", missing).strip(), probe("kelmat-xml", missing)) == ("text", "")
    written = tmp_path / "brick.kelmat"
    assert probe("kelmat-write", written, 1).strip() == "1"
    assert probe("kelmat-mode", written).strip() == "binary"
    # A minor-3 file whose records do not read: its text ends at its first byte.
    written.write_bytes(written.read_bytes()[:100])
    assert probe("kelmat-xml", written) == ""


def test_the_xml_of_a_two_material_file_is_two_documents(probe, tmp_path):
    path = tmp_path / "two.kelmat"
    assert probe("kelmat-write", path, 2).strip() == "1"
    text = probe("kelmat-xml", path)
    wrapped = tmp_path / "wrapped.xml"
    wrapped.write_text("<Library>\n" + text + "</Library>\n", encoding="utf-8")
    lint = subprocess.run(["xmllint", "--noout", str(wrapped)], capture_output=True, timeout=60)
    assert lint.returncode == 0, lint.stderr.decode(errors="replace")
    documents = ET.parse(wrapped).getroot().findall("Assets")
    assert len(documents) == 2
    assert [material_assets(d) for d in documents] == [[("deflmmat", "/Brick", "MtlTormak")],
                                                       [("deflmmat", "/A&B <1>", "MtlTormak")]]
    for d in documents:
        assert_references_name_earlier_assets(d)
