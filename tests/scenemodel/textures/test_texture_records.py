# Texture, UVW generator and bitmap records checked against Python's own
# reading: struct builds the expected record bytes, xml.etree and xmllint read
# the asset documents.
import os
import shutil
import struct
import subprocess
import xml.etree.ElementTree as ET

import pytest


@pytest.fixture
def texture_probe():
    path = os.environ.get("TEXTURE_PROBE")
    if not path:
        pytest.skip("TEXTURE_PROBE is not set")

    def run(*args):
        done = subprocess.run([path, *args], capture_output=True, timeout=120)
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        return done

    return run


def version(minor):
    return struct.pack("<HH", 0, minor)


IDENTITY = struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)
RESET_COMPONENTS = version(1) + struct.pack("<9f3i", 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0)


def test_bitmap_texture_of_a_file_is_byte_exact(texture_probe):
    path = "C:\\maps\\brick \u00e9.png"
    encoded = path.encode("utf-8")
    want = (version(1) + struct.pack("<ii", 4, 0)
            + version(2) + IDENTITY + IDENTITY + struct.pack("<iii", 0, 0, 1) + RESET_COMPONENTS + RESET_COMPONENTS
            + version(1) + struct.pack("<iff", 1, 0.15, 1.0) + struct.pack("<I", len(encoded)) + encoded
            + b"\x01")
    out = texture_probe("bitmap-record", path).stdout.decode().split()
    assert bytes.fromhex(out[0]) == want
    assert out[1] == "1"


@pytest.mark.parametrize("kind, want", [
    (5, version(1) + struct.pack("<4f", 1, 1, 1, 1)),
    (10, version(2) + b"\x00\x00" + struct.pack("<f", 0.5)),
    (4, version(2)
        + struct.pack("<i", 0) + version(1) + IDENTITY + RESET_COMPONENTS
        + struct.pack("<i", 5) + version(1) + struct.pack("<4f", 1, 1, 1, 1)
        + struct.pack("<i", 5) + version(1) + struct.pack("<4f", 0, 0, 0, 1)
        + b"\x01\x01" + struct.pack("<2f", 1, 1)),
])
def test_default_records(texture_probe, kind, want):
    assert bytes.fromhex(texture_probe("default-record", str(kind)).stdout.decode().strip()) == want


def document(texture_probe, tmp_path, name):
    out = texture_probe("document", name).stdout
    path = tmp_path / (name + ".xml")
    path.write_bytes(out)
    if shutil.which("xmllint") is None:
        pytest.fail("xmllint is missing (libxml2-utils)")
    lint = subprocess.run(["xmllint", "--noout", str(path)], capture_output=True)
    assert lint.returncode == 0, lint.stderr.decode(errors="replace")
    return ET.fromstring(out.decode("utf-8"))


def params(asset):
    return {p.get("name"): p for p in asset.iter("parameter")}


def test_default_checker_writes_children_first(texture_probe, tmp_path):
    root = document(texture_probe, tmp_path, "checker")
    assert [a.get("url") for a in root.findall("Asset")] == [
        "/m/TexChecker/uvwgen/UVWGenPlanarWorld", "/m/TexChecker/white_color/TexAColor",
        "/m/TexChecker/black_color/TexAColor", "/m/TexChecker"]
    names = [p.get("name") for p in root.findall("Asset")[-1].iter("parameter")]
    assert names == ["uvwgen", "white_color", "black_color", "tile_u", "tile_v"]


@pytest.mark.parametrize("tree", ["bitmap", "fresnel", "ramp", "invert", "blend", "noise", "sky", "two-skies"])
def test_every_reference_names_an_earlier_asset(texture_probe, tmp_path, tree):
    root = document(texture_probe, tmp_path, tree)
    seen = []
    references = 0
    for asset in root.findall("Asset"):
        for p in asset.iter("parameter"):
            if p.get("type") != "plugin":
                continue
            value = p.find("value")
            if value is not None:
                references += 1
                assert value.text in seen, (value.text, seen)
        seen.append(asset.get("url"))
    assert references > 0
    assert len(set(seen)) == len(seen)


def test_bitmap_path_with_markup_reads_back_intact(texture_probe, tmp_path):
    root = document(texture_probe, tmp_path, "bitmap")
    buffer = root.findall("Asset")[1]
    assert buffer.get("url") == "/m/TexBitmap/buffer/BitmapBuffer"
    assert params(buffer)["file"].find("value").text == "C:\\maps\\a&b<c\u00e9.png"
    assert params(root.findall("Asset")[2])["bitmap"].find("value").text == "/m/TexBitmap/buffer/BitmapBuffer"


def test_two_skies_share_one_sun_asset(texture_probe, tmp_path):
    root = document(texture_probe, tmp_path, "two-skies")
    urls = [a.get("url") for a in root.findall("Asset")]
    assert urls == ["/SunLight", "/m/TexSky", "/m1/TexSky"]
    for sky in root.findall("Asset")[1:]:
        assert params(sky)["sun"].find("value").text == "/SunLight"


def columns(asset, name):
    vectors = params(asset)[name].findall("value/vector")
    return [tuple(float(v.find(axis).text) for axis in "xyz") for v in vectors]


@pytest.mark.parametrize("rz, mirror, want", [
    (90, 0, [(0, 1, 0), (-1, 0, 0), (0, 0, 1)]),
    (0, 1, [(-1, 0, 0), (0, 1, 0), (0, 0, 1)]),
    (90, 1, [(0, 1, 0), (1, 0, 0), (0, 0, 1)]),
])
def test_channel_placement_is_computed_when_written(texture_probe, tmp_path, rz, mirror, want):
    name = "placement-%d-%d" % (rz, mirror)
    done = texture_probe("document", name)
    root = ET.fromstring(done.stdout.decode("utf-8"))
    got = columns(root.find("Asset"), "tex_transform")
    assert len(got) == 4
    for column, expected in zip(got[:3], want):
        assert column == pytest.approx(expected, abs=1e-6)
    assert got[3] == pytest.approx((0, 0, 0), abs=1e-6)
    # The record taken before writing still holds the identity.
    record = bytes.fromhex(done.stderr.decode().strip())
    assert record[4 + 48:4 + 96] == IDENTITY
