"""Render channels of the example scene rendered through BasicLumoRenderer:
each asked-for channel is written beside the main image (read back with
zlib and struct), the renderer lists them and gives their pixels as a list
and through the buffer protocol, the two agree with the files, and a
channel the image lacks is a KeyError naming those it has."""

import os
import pathlib
import sys

import pytest

import PyLumo
from Tormak import lumorender
from conftest import run_loop_until

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "tests" / "core" / "render"))
from test_render_png import read_png  # noqa: E402
sys.path.insert(0, str(ROOT / "tests" / "support"))
from exr_read import read_exr  # noqa: E402

LUtils = PyLumo.LUtils
SCENE = ROOT / "examples" / "scene.xml"
# Asked for in this order; the settings hand them over RGB color, Alpha and
# ZDepth first, then the rest by name.
ASKED = ["Normals", "Diffuse", "zdepth", "Alpha", "Raw Light", "RenderID", "Lighting"]
LISTED = ["Alpha", "ZDepth", "Diffuse", "Lighting", "Normals", "Raw Light", "RenderID"]


def render(app, out):
    """The example scene rendered to out with the channels ASKED for."""
    archive = lumorender.LumoArchiveRenderer.getInstance()
    archive.initRenderer(os.path.join(os.environ["LUMO_PLUGIN_DIR"], "lumo_*.so"))
    renderer = archive.lumo_renderer
    renderer.setup_vfb(0)
    archive.setupDRRenderFromArchive(str(SCENE))
    archive.find("SettingsOutput").setParameter(LUtils.DefStringParam("img_file", str(out)))
    channels = renderer.new_plugin("SettingsRenderChannels", "channels")
    names = LUtils.DefStringListParam("channel_names")
    for n in ASKED:
        names.addString(n)
    assert channels.setParameter(names) == 1
    for p in (LUtils.DefRealParam("zdepth_black", 0.0), LUtils.DefRealParam("zdepth_white", 100.0)):
        assert channels.setParameter(p) == 1
    done = []
    renderer.set_render_finished_callback(lambda: done.append(1))
    renderer.render()
    assert run_loop_until(app, lambda: done)
    return renderer, out


@pytest.fixture(scope="module")
def rendered(app, tmp_path_factory):
    return render(app, tmp_path_factory.mktemp("channels") / "scene.png")


def quantized(v):
    return min(255, max(0, int(v * 256.0))) if v == v else 0


def test_every_channel_is_listed_and_written_beside_the_image(rendered):
    renderer, out = rendered
    assert renderer.get_channel_names() == LISTED
    width, height = 160, 120
    for name in LISTED:
        image = renderer.get_channel(name)
        assert (image.name, image.width, image.height) == (name, width, height)
        assert image.components == (1 if name in ("ZDepth", "RenderID") else 3)
        values = image.tolist()
        assert len(values) == width * height * image.components
        view = memoryview(image)
        assert view.format == "f" and view.shape == (height, width, image.components)
        assert view.tolist() == [[values[(y * width + x) * image.components:(y * width + x + 1) * image.components]
                                  for x in range(width)] for y in range(height)]
        path = out.with_name("scene.%s.png" % name)
        (w, h, _, _, _), pixels = read_png(path)
        assert (w, h) == (width, height)
        # The file holds the linear values in 8 bits, a depth or an id as grey.
        assert all(len(p) == image.components for p in pixels)
        for i in range(0, width * height, 97):
            want = [quantized(values[i * image.components + k]) for k in range(image.components)]
            assert list(pixels[i]) == want, (name, i)


def test_channel_values_follow_the_scene(rendered):
    renderer, _ = rendered
    alpha = renderer.get_channel("Alpha").tolist()
    depth = renderer.get_channel("ZDepth").tolist()
    ids = renderer.get_channel("RenderID").tolist()
    diffuse = renderer.get_channel("Diffuse").tolist()
    covered = [i for i in range(160 * 120) if alpha[3 * i] == 1.0]
    empty = [i for i in range(160 * 120) if alpha[3 * i] == 0.0]
    assert covered and empty
    # Nothing seen: the far end of the depth range, no id, no surface colour.
    for i in empty:
        assert depth[i] == 1.0 and ids[i] == -1.0 and diffuse[3 * i:3 * i + 3] == [0.0, 0.0, 0.0]
    # Something seen: in front of the camera, with an id and a colour.
    for i in covered:
        assert 0.0 < depth[i] < 1.0 and ids[i] >= 0.0 and max(diffuse[3 * i:3 * i + 3]) > 0.0


def test_float_files_keep_the_linear_values(app, tmp_path):
    renderer, out = render(app, tmp_path / "scene.exr")
    for name in ("Diffuse", "ZDepth", "Raw Light"):
        image = renderer.get_channel(name)
        exr = read_exr(out.with_name("scene.%s.exr" % name))
        names = ["Y"] if image.components == 1 else ["R", "G", "B"]
        assert sorted(exr["channels"]) == sorted(names) and all(exr["types"][n] == "float" for n in names)
        values = image.tolist()
        got = [exr["channels"][names[k]][y][x] for y in range(image.height) for x in range(image.width)
               for k in range(image.components)]
        assert got == values, name
        assert max(values) > 0.0


def test_an_unknown_channel_names_the_ones_there_are(rendered):
    renderer, _ = rendered
    with pytest.raises(KeyError) as e:
        renderer.get_channel("Specular")
    assert '"Specular"' in str(e.value) and '"Alpha", "ZDepth", "Diffuse"' in str(e.value)
    fresh = PyLumo.BasicLumoRenderer()
    assert fresh.get_channel_names() == []
    with pytest.raises(KeyError) as e:
        fresh.get_channel("Alpha")
    assert "it has none" in str(e.value)
