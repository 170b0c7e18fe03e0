"""The scene XML of the probe scene, read back with a real XML parser and
checked line by line, in the C locale and under a decimal-comma locale."""
import os
import pathlib
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from comma_locale import comma_locale_env  # noqa: E402

DRIVER = os.environ["LUMO_SCENE_XML_DRIVER"]
FIXTURES = os.environ["LUMO_SCENE_PROBE_DIR"]

def run_driver(tmp_path, env=None):
    xml_path, listing = tmp_path / "scene.xml", tmp_path / "listing.txt"
    subprocess.run([DRIVER, FIXTURES, str(xml_path), str(listing)], env=env, check=True)
    return xml_path.read_bytes(), listing.read_bytes()


@pytest.fixture(scope="module")
def scene(tmp_path_factory):
    return run_driver(tmp_path_factory.mktemp("c"))


def params(root):
    plugins = root.findall("Plugin")
    return plugins, {p.get("name"): p for p in plugins[1].findall("Param")}


def floats(elem, names):
    return [float(elem.find(n).text) for n in names]


def test_well_formed_for_xmllint(tmp_path, scene):
    if not shutil.which("xmllint"):
        pytest.fail("xmllint (Debian package libxml2-utils) is needed")
    path = tmp_path / "scene.xml"
    path.write_bytes(scene[0])
    subprocess.run(["xmllint", "--noout", str(path)], check=True)


def test_values_read_back(scene):
    root = ET.fromstring(scene[0])
    assert root.tag == "Scene"
    plugins, p = params(root)
    assert [(e.get("type"), e.get("instanceid")) for e in plugins] == [("SceneProbe", "1"), ("SceneProbe", "2")]
    assert plugins[0].findall("Param") == []
    assert list(p) == ["count", "scale", "position", "tint", "placement", "label", "unset_link", "link",
                       "ids", "links", "channels", "result"]
    types = {n: e.get("type") for n, e in p.items()}
    assert types == {
        "count": "paramtype_int", "scale": "paramtype_float", "position": "paramtype_vector",
        "tint": "paramtype_color", "placement": "paramtype_transform", "label": "paramtype_string",
        "unset_link": "paramtype_object", "link": "paramtype_object", "ids": "paramtype_int",
        "links": "paramtype_object", "channels": "paramtype_list",
        "result": "unknown (or an output one that we do not look for...)"}
    assert int(p["count"].find("value").text) == 3
    assert float(p["scale"].find("value").text) == 0.5
    assert floats(p["position"].find("value"), "xyz") == [1, 2, 3]
    assert floats(p["tint"].find("value"), "rgb") == [0.25, 0.5, 1]
    vectors = [floats(v, "xyz") for v in p["placement"].find("value").findall("vector")]
    assert vectors == [[1, 0, 0], [0, 2, 0], [0, 0, 0.5], [10, -20, 0.125]]
    assert p["label"].find("value").text.strip() == "a&<>b"
    assert list(p["unset_link"]) == [] and list(p["result"]) == []
    assert p["link"].find("value").text.strip() == "1"
    assert [int(e.text) for e in p["ids"].find("value").findall("entry")] == [4, 5]
    # A null entry of a reference list leaves its element out.
    assert [e.text.strip() for e in p["links"].find("value").findall("entry")] == ["1", "1"]


def test_nested_list_of_a_mapping_channel(scene):
    _, p = params(ET.fromstring(scene[0]))
    outer = p["channels"].find("list")
    assert outer.get("type") == "paramtype_list"
    channel = outer.findall("list")
    assert len(channel) == 1
    # Channel number, vertices and faces, each the typed value of its part.
    assert [part.tag for part in channel[0]] == ["value"] * 3
    number, verts, faces = channel[0]
    assert int(number.text) == 7
    assert [floats(e, "xyz") for e in verts.findall("entry")] == [[0.5, 0.25, 0]]
    assert [int(e.text) for e in faces.findall("entry")] == [0, 0, 0]


def test_exact_lines(scene):
    lines = scene[0].decode().split("\n")
    assert b"\r" not in scene[0]
    assert lines[:3] == ['<?xml version="1.0"?>', "<Scene>", '<Plugin type="SceneProbe" instanceid="1">']
    assert lines[-2:] == ["</Scene>", ""]
    i = lines.index('<Param name="scale" type="paramtype_float">')
    assert lines[i + 1:i + 3] == ["<value> 0.5 </value>", "</Param>"]
    i = lines.index('<Param name="position" type="paramtype_vector">')
    assert lines[i + 1:i + 6] == ["<value> ", "<x> 1 </x>", "<y> 2 </y>", "<z> 3 </z>", "</value>"]
    i = lines.index('<Param name="ids" type="paramtype_int">')
    assert lines[i + 1:i + 5] == ["<value>", "<entry> 4 </entry>", "<entry> 5 </entry>", "</value>"]
    i = lines.index('<Param name="label" type="paramtype_string">')
    assert lines[i + 1] == "<value> a&amp;&lt;&gt;b </value>"
    i = lines.index('<Param name="result" type="unknown (or an output one that we do not look for...)">')
    assert lines[i + 1] == "</Param>"
    i = lines.index('<Param name="unset_link" type="paramtype_object">')
    assert lines[i + 1] == "</Param>"


def test_listing_newest_library_first(scene):
    assert scene[1] == (b"Found library: SceneProbe\tDescription: Scene XML probe for Lumo\n"
                        b"Enumerating library plugin(s)...\nFound plugin: SceneProbe\n\nEnumeration complete\n\n"
                        b"Found library: SystemLib\tDescription: System plugins\n"
                        b"Enumerating library plugin(s)...\n\nEnumeration complete\n\n")


def test_same_bytes_under_a_decimal_comma_locale(tmp_path, scene):
    env = comma_locale_env(tmp_path)
    # The C library keeps a block of a locale loaded through LOCPATH for good;
    # leaks of our own are checked by the run in the C locale.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    check = subprocess.run(["python3", "-c", "import locale; locale.setlocale(locale.LC_ALL, '');"
                            "print(locale.localeconv()['decimal_point'])"], env=env, capture_output=True, text=True)
    assert check.stdout.strip() == ","
    out = tmp_path / "out"
    out.mkdir()
    assert run_driver(out, env) == scene
