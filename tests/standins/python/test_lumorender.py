"""The library scene loader (Tormak.lumorender): every scene the project's
own exporters write loads without an error, a faulty scene is reported with
FILE:LINE through the renderer's progress callback, on standard error and in
the error list, and is still rendered from what could be read."""

import os
import pathlib
import subprocess
import sys

import pytest

import PyLumo
from Tormak import lumorender

LUtils = PyLumo.LUtils
ROOT = pathlib.Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "tests" / "python"))
from progress_lines import Lines  # noqa: E402
MASK = os.path.join(os.environ["LUMO_PLUGIN_DIR"], "lumo_*.so")


@pytest.fixture(scope="module", autouse=True)
def started():
    assert PyLumo.init_lumo("tests")


def loaded(path, mask=MASK):
    a = lumorender.LumoArchiveRenderer()
    a.echo = False
    a.initRenderer(mask)
    a.setupDRRenderFromArchive(str(path))
    return a


def exported(a, path):
    assert a.lumo_renderer.export_plugman_as_xml(str(path))
    return path


def written_scenes(tmp):
    """The scenes the exporters write: the example as kept and as its
    generator writes it now, one default instance of every type, the probe
    scene of every value kind (a mapping channel's nested list among them),
    and each of these exported again after loading."""
    scenes = [ROOT / "examples" / "scene.xml", ROOT / "tests" / "plugins" / "sdk" / "data" / "default_scene.xml"]
    made = tmp / "made.xml"
    subprocess.run([sys.executable, str(ROOT / "examples" / "make_scene_xml.py"), os.environ["LUMO_PLUGIN_DIR"],
                    str(made)], check=True, capture_output=True)
    scenes.append(made)
    probe = tmp / "probe.xml"
    subprocess.run([os.environ["LUMO_SCENE_XML_DRIVER"], os.environ["LUMO_SCENE_PROBE_DIR"], str(probe),
                    str(tmp / "listing.txt")], check=True, capture_output=True)
    return scenes, probe


def test_every_scene_the_exporters_write_loads_without_an_error(tmp_path):
    scenes, probe = written_scenes(tmp_path)
    probe_mask = os.path.join(os.environ["LUMO_SCENE_PROBE_DIR"], "lumo_*.so")
    for i, (scene, mask) in enumerate([(s, MASK) for s in scenes] + [(probe, probe_mask)]):
        a = loaded(scene, mask)
        assert a.getErrors() == [], (scene, [str(e) for e in a.getErrors()])
        assert a.plugins and not a.skipped
        again = loaded(exported(a, tmp_path / ("again%d.xml" % i)), mask)
        assert again.getErrors() == [], (scene, [str(e) for e in again.getErrors()])
        assert len(again.plugins) == len(a.plugins)


def test_a_faulty_scene_is_reported_three_ways_and_still_rendered(tmp_path, capfd):
    text = (ROOT / "examples" / "scene.xml").read_text()
    text = text.replace('name="img_width"', 'name="img_widht"', 1).replace('type="LightOmni"', 'type="LightOmnii"')
    text = text.replace('<Param name="img_file" type="paramtype_string">\n<value>  </value>',
                        '<Param name="img_file" type="paramtype_string">\n<value> %s </value>'
                        % (tmp_path / "out.png"))
    scene = tmp_path / "faulty.xml"
    scene.write_text(text)
    a = lumorender.LumoArchiveRenderer()
    a.initRenderer(MASK)
    progress = Lines()
    a.lumo_renderer.set_progress_callback(progress)
    assert a.setupDRRenderFromArchive(str(scene)) is False
    # Types are checked as the plug-ins are made, parameters after.
    expected = ["%s:195: LightOmnii (instance 4): no such plug-in type; did you mean LightOmni?" % scene,
                "%s:4: SettingsOutput (instance 1), parameter img_widht: no such parameter; did you mean img_width?"
                % scene]
    assert [str(e) for e in a.getErrors()] == expected
    assert [(e.line, e.plugin_type, e.parameter) for e in a.errors] == [(195, "LightOmnii", None),
                                                                       (4, "SettingsOutput", "img_widht")]
    assert [line.strip() for line in progress.lines[:2]] == expected
    assert capfd.readouterr().err.splitlines() == expected
    assert a.skipped == ["LightOmnii"]
    # What could be read renders, at the default width the misspelling left.
    r = a.lumo_renderer
    r.render()
    r.wait_render()
    stats = r.last_render()
    assert stats["written"] and (stats["width"], stats["height"]) == (640, 120)
