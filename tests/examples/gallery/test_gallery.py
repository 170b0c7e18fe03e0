"""Each gallery scene rendered small (80 x 60) by lumo-render against its committed
reference image: the mean of each channel within MEAN_LEVELS of 255, and the
structural similarity of the luminance (8 x 8 windows, read with numpy) at
least MIN_SSIM. A broken texture, light, material or geometry moves one or
the other. With LUMO_UPDATE_REFERENCES=1 the references are written anew
instead (look at them before committing)."""
import os
import pathlib
import subprocess
import sys

import numpy
import pytest

sys.path.insert(0, os.environ["LUMO_TEST_SUPPORT"])
from png_read import read_png  # noqa: E402

GALLERY = pathlib.Path(os.environ["LUMO_GALLERY"])
RENDER = os.environ["LUMO_RENDER"]
REFERENCE = pathlib.Path(__file__).parent / "reference"
SIZE = (80, 60)
MEAN_LEVELS = 3.0
MIN_SSIM = 0.9

SCENES = ["lights", "glass_sss", "textures", "displacement", "meshes", "gi_engines", "nurbs"]
# The real-time engine refines its image until its run is stopped, so what it
# gives depends on how long it ran: no reference holds for it.
UNTIL_STOPPED = ["realtime"]


def image(path):
    (w, h, *_), pixels = read_png(path)
    return numpy.array(pixels, dtype=numpy.float64)[:, :3].reshape(h, w, 3)


def ssim(a, b, window=8):
    """Mean structural similarity of two luminance images over tiled windows."""
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    scores = []
    for y in range(0, a.shape[0] - window + 1, window // 2):
        for x in range(0, a.shape[1] - window + 1, window // 2):
            p, q = a[y:y + window, x:x + window], b[y:y + window, x:x + window]
            mp, mq = p.mean(), q.mean()
            cov = ((p - mp) * (q - mq)).mean()
            scores.append((2 * mp * mq + c1) * (2 * cov + c2) / ((mp ** 2 + mq ** 2 + c1) * (p.var() + q.var() + c2)))
    return float(numpy.mean(scores))


def luminance(rgb):
    return rgb @ numpy.array([0.2126, 0.7152, 0.0722])


@pytest.mark.parametrize("name", SCENES)
def test_gallery_scene_matches_its_reference(name, tmp_path):
    out = tmp_path / (name + ".png")
    run = subprocess.run([RENDER, str(GALLERY / (name + ".xml")), "-o", str(out), "--quiet",
                          "--width", str(SIZE[0]), "--height", str(SIZE[1])],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    got = image(out)
    assert got.shape == (SIZE[1], SIZE[0], 3)
    reference = REFERENCE / (name + ".png")
    if os.environ.get("LUMO_UPDATE_REFERENCES") == "1":
        reference.write_bytes(out.read_bytes())
        return
    want = image(reference)
    means = numpy.abs(got.mean(axis=(0, 1)) - want.mean(axis=(0, 1)))
    assert means.max() <= MEAN_LEVELS, (name, got.mean(axis=(0, 1)), want.mean(axis=(0, 1)))
    score = ssim(luminance(got), luminance(want))
    assert score >= MIN_SSIM, (name, score)


def test_every_gallery_scene_is_checked():
    assert sorted(p.stem for p in GALLERY.glob("*.xml")) == sorted(SCENES + UNTIL_STOPPED)
