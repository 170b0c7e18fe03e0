"""The rectangle light the scene model writes names only parameters that
LightRectangle registers: its XML, read with xml.etree, against the table the
plug-in folder describes."""
import os
import re
import subprocess
import xml.etree.ElementTree as ET

PROBE = os.environ["RECTANGLE_XML_PROBE"]
DESCRIBE = os.environ["LUMO_PARAM_LISTING_DRIVER"]
PLUGINS = os.environ["LUMO_PLUGIN_DIR"]


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, timeout=120).stdout


def registered(type_name):
    names, current = [], None
    for line in run(DESCRIBE, "describe", PLUGINS).decode().splitlines():
        m = re.match(r"type (\S+) id", line)
        if m:
            current = m.group(1)
            continue
        m = re.match(r"  \d+ (\S+) type", line)
        if m and current == type_name:
            names.append(m.group(1))
    return names


def test_written_parameters_are_registered():
    table = registered("LightRectangle")
    assert "tex_adaptive" in table and "lightPortal" in table
    root = ET.fromstring(run(PROBE).decode("utf-8"))
    plugins = [p for p in root.iter("lumoplugin") if p.get("name") == "LightRectangle"]
    assert len(plugins) == 1
    names = [p.get("name") for p in plugins[0].iter("parameter")]
    assert "u_size" in names and "transform" in names
    assert set(names) <= set(table), set(names) - set(table)
