"""The frame buffer's PNG, decoded with zlib and struct alone."""
import os
import pathlib
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from png_read import read_png  # noqa: E402,F401  (other suites import it from here)

DRIVER = os.environ.get("RENDER_PNG_DRIVER", "")


def run(path, w, h, rgb):
    out = subprocess.run([DRIVER, str(path), str(w), str(h)] + [repr(v) for v in rgb],
                         check=True, capture_output=True, text=True).stdout
    lines = out.splitlines()
    return lines[0] == "1", lines[1:]


@pytest.mark.parametrize("rgb,want", [
    ((0.4, 0.8, 1.2), (102, 204, 255)),
    ((0.5, 0.0, -1.0), (128, 0, 0)),
    ((0.00390625, 0.99, 1.0), (1, 253, 255)),
])
def test_background_quantised_to_8_bits(tmp_path, rgb, want):
    target = tmp_path / "image.png"
    ok, messages = run(target, 64, 48, rgb)
    assert ok and messages == []
    header, pixels = read_png(target)
    assert header == (64, 48, 8, 2, 0)
    assert set(pixels) == {want}
    assert os.listdir(tmp_path) == ["image.png"]


def test_save_replaces_an_existing_file(tmp_path):
    target = tmp_path / "image.PNG"
    target.write_bytes(b"old")
    ok, _ = run(target, 3, 2, (1.0, 1.0, 1.0))
    assert ok
    assert read_png(target)[1] == [(255, 255, 255)] * 6
    assert os.listdir(tmp_path) == ["image.PNG"]


@pytest.mark.parametrize("name,reason", [
    ("image.gif", 'unknown image format ".gif"'),
    ("image", "the file name has no image extension"),
    ("png", "the file name has no image extension"),
    ("missing/dir/image.png", 'no such folder "{dir}/missing/dir"'),
])
def test_unsupported_or_unwritable_target_fails_with_a_warning(tmp_path, name, reason):
    target = tmp_path / name
    ok, messages = run(target, 4, 4, (0.5, 0.5, 0.5))
    assert not ok
    assert len(messages) == 1
    assert messages[0].startswith(f'19998 Cannot save "{target}": ' + reason.format(dir=tmp_path)), messages
    assert os.listdir(tmp_path) == []
