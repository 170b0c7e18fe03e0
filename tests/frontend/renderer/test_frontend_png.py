"""The front end's render of the empty scene, saved and decoded with zlib and struct."""
import os
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "core" / "render"))
from test_render_png import read_png  # noqa: E402


def test_empty_scene_png_holds_the_background(tmp_path):
    target = tmp_path / "empty.png"
    out = subprocess.run([os.environ["FRONTEND_RENDER_DRIVER"], str(target)],
                         check=True, capture_output=True, text=True).stdout
    assert out == "1\n"
    header, pixels = read_png(target)
    assert header == (64, 48, 8, 2, 0)
    assert len(pixels) == 64 * 48
    assert set(pixels) == {(102, 204, 255)}
