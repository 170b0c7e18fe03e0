"""The light assets the scene model writes (its kept record pins), read with
xml.etree, name only parameters the light plug-ins register; LightIES's
"intensity" and "shadow_subdivs" are the known exceptions: the plug-in has
no intensity and calls its row "shadowSubdivs", so those two values are lost."""
import os
import pathlib
import re
import subprocess
import xml.etree.ElementTree as ET

DRIVER = os.environ["LUMO_PARAM_LISTING_DRIVER"]
PLUGINS = os.environ["LUMO_PLUGIN_DIR"]
PINS = pathlib.Path(__file__).resolve().parents[2] / "scenemodel" / "records" / "record_pins" / "lights.txt"

UNREGISTERED = {"LightOmni": set(), "LightSpot": set(), "LightIES": {"intensity", "shadow_subdivs"}}


def registered():
    out = subprocess.run([DRIVER, "describe", PLUGINS], check=True, capture_output=True, text=True).stdout
    tables, current = {}, None
    for line in out.splitlines():
        if line.startswith("type "):
            current = tables.setdefault(line.split()[1], [])
        elif current is not None and re.match(r"  \d+ ", line):
            current.append(line.split()[1])
    return tables


def assets():
    """(record and variant, plug-in type, parameter names) of every pinned asset."""
    text = PINS.read_text(encoding="utf-8")
    for section in re.split(r"^== ", text, flags=re.M)[1:]:
        title = section.splitlines()[0]
        for doc in re.findall(r"<Assets>.*?</Assets>", section, flags=re.S):
            for plugin in ET.fromstring(doc).iter("lumoplugin"):
                yield title, plugin.get("name"), [p.get("name") for p in plugin.iter("parameter")]


def test_scene_model_lights_name_registered_parameters():
    tables = registered()
    seen = set()
    for title, kind, names in assets():
        if kind not in UNREGISTERED:
            continue
        seen.add(kind)
        assert names, title
        assert set(names) - set(tables[kind]) == UNREGISTERED[kind], title
    assert seen == set(UNREGISTERED)
