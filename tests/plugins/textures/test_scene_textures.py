"""The textures that the scene model writes name only parameters that their
plug-in types register: the scene model's XML,
read with xml.etree, against the tables the plug-in folder describes."""
import os
import re
import subprocess
import xml.etree.ElementTree as ET

import pytest

PROBE = os.environ["TEXTURE_PROBE"]
DESCRIBE = os.environ["LUMO_PARAM_LISTING_DRIVER"]
PLUGINS = os.environ["LUMO_PLUGIN_DIR"]


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, timeout=120).stdout


@pytest.fixture(scope="module")
def registered():
    """Type name: the names of its parameters, from the described tables."""
    tables, current = {}, None
    for line in run(DESCRIBE, "describe", PLUGINS).decode().splitlines():
        m = re.match(r"type (\S+) id", line)
        if m:
            current = tables.setdefault(m.group(1), [])
            continue
        m = re.match(r"  \d+ (\S+) type", line)
        if m and current is not None:
            current.append(m.group(1))
    return tables


@pytest.mark.parametrize(
    "tree,type_name",
    [
        ("checker", "TexChecker"),
        ("bitmap", "TexBitmap"),
        ("ramp", "TexRamp"),
        ("bulge", "TexBulge"),
        ("grid", "TexGrid"),
        ("cloth", "TexCloth"),
        ("noise", "TexNoise"),
    ],
)
def test_written_parameters_are_registered(registered, tree, type_name):
    root = ET.fromstring(run(PROBE, "document", tree).decode("utf-8"))
    written = [a for a in root.iter("Asset") if a.find(".//lumoplugin") is not None and a.find(".//lumoplugin").get("name") == type_name]
    assert written
    for asset in written:
        names = [p.get("name") for p in asset.iter("parameter")]
        assert names
        assert set(names) <= set(registered[type_name]), set(names) - set(registered[type_name])
