"""The main job's example: the scene XML rendered from Python by
examples/render_scene.py, the PNG read with zlib and struct, the pixels
checked against the scene's own geometry traced in Python."""

import os
import pathlib
import subprocess
import sys
import xml.etree.ElementTree as ET

import pytest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "tests" / "core" / "render"))
from test_render_png import read_png  # noqa: E402
from scene_geometry import SceneModel, read_scene  # noqa: E402

SCENE = ROOT / "examples" / "scene.xml"


def luminance(p):
    return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]


@pytest.fixture(scope="module")
def rendered(tmp_path_factory):
    out = tmp_path_factory.mktemp("example") / "scene.png"
    run = subprocess.run([sys.executable, str(ROOT / "examples" / "render_scene.py"), str(SCENE), str(out),
                          os.environ["LUMO_PLUGIN_DIR"]], capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    header, pixels = read_png(out)
    return header, pixels, run.stderr


def test_the_image_has_the_size_the_scene_sets(rendered):
    (w, h, depth, colour, interlace), pixels, _ = rendered
    model = SceneModel(SCENE)
    assert (w, h) == (model.width, model.height) == (160, 120)
    assert depth == 8 and interlace == 0 and len(pixels) == w * h


def test_pixels_against_the_traced_scene(rendered):
    (w, h, _, _, _), pixels, _ = rendered
    model = SceneModel(SCENE)
    bg = tuple(min(255, int(c * 255 + 0.5)) for c in model.background)
    kinds = {}
    for y in range(h):
        for x in range(w):
            kinds.setdefault(model.pixel_class(x, y), []).append((x, y))
    assert len(kinds.get("none", [])) > 100 and len(kinds.get("sphere", [])) > 100

    # Where no object is, the background.
    for x, y in kinds["none"]:
        p = pixels[y * w + x][:3]
        assert all(abs(p[i] - bg[i]) <= 1 for i in range(3)), ((x, y), p, bg)

    # The sphere's disc is not background; its lit half is brighter.
    lit, dark = [], []
    for x, y in kinds["sphere"]:
        p = pixels[y * w + x][:3]
        assert max(abs(p[i] - bg[i]) for i in range(3)) > 3, ((x, y), p)
        (lit if model.lit_side(x, y) else dark).append(luminance(p))
    assert lit and dark
    assert sum(lit) / len(lit) >= 2 * (sum(dark) / len(dark))
    assert max(lit) > max(dark)

    # The plane right under the sphere is drawn, not background.
    (cx, cy, cz), r = model.sphere
    under = [(x, y) for x, y in kinds["plane"] if model.classify(x + 0.5, y + 0.5) == "plane"]
    near = []
    for x, y in under:
        o, d = model.ray(x + 0.5, y + 0.5)
        t = model.hit_plane(o, d)
        px, py = o[0] + t * d[0], o[1] + t * d[1]
        if (px - cx) ** 2 + (py - cy) ** 2 < (2.0 * r) ** 2:
            near.append(pixels[y * w + x][:3])
    assert len(near) > 20
    assert all(max(abs(p[i] - bg[i]) for i in range(3)) > 3 for p in near)


def _values(param):
    """A parameter's value elements as comparable text, references apart."""
    return [(e.tag, (e.text or "").strip()) for e in param.iter() if e is not param]


def test_the_built_scene_exports_the_files_types_and_values(tmp_path):
    script = r'''
import sys
from PyQt6.QtWidgets import QApplication
import PyLumo
from Tormak import lumorender
app = QApplication(sys.argv[:1])
PyLumo.init_lumo("t")
a = lumorender.LumoArchiveRenderer()
a.initRenderer(sys.argv[1] + "/lumo_*.so")
a.setupDRRenderFromArchive(sys.argv[2])
assert not a.skipped, a.skipped
ids = {k: str(v.getInstanceId()) for k, v in a.plugins.items()}
print(repr(ids))
assert a.lumo_renderer.export_plugman_as_xml(sys.argv[3])
'''
    out = tmp_path / "export.xml"
    run = subprocess.run([sys.executable, "-c", script, os.environ["LUMO_PLUGIN_DIR"], str(SCENE), str(out)],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    ids = eval(run.stdout.strip().splitlines()[-1])
    before, after = read_scene(SCENE), read_scene(out)
    assert sorted(ids.values()) == sorted(after)
    for old_id, (kind, params) in before.items():
        new_kind, new_params = after[ids[old_id]]
        assert new_kind == kind
        assert sorted(new_params) == sorted(params)
        for name, param in params.items():
            new = new_params[name]
            assert new.get("type") == param.get("type"), (kind, name)
            if param.get("type") in ("paramtype_object",) or "texture" in param.get("type"):
                old_refs = [ids[t] for _, t in _values(param) if t]
                new_refs = [t for _, t in _values(new) if t]
                assert new_refs == old_refs, (kind, name)
            else:
                assert _values(new) == _values(param), (kind, name)
