"""docs/parameter-limits.md lists the ranges of the build's parameter tables:
its generated part is what scene_fuzz --limits prints."""

import os
import pathlib
import subprocess

ROOT = pathlib.Path(__file__).resolve().parents[2]
BEGIN, END = "<!-- generated: scene_fuzz --limits -->\n", "<!-- end of generated -->\n"


def test_the_documented_ranges_are_the_builds():
    text = (ROOT / "docs" / "parameter-limits.md").read_text()
    assert BEGIN in text and END in text
    documented = text[text.index(BEGIN) + len(BEGIN):text.index(END)]
    run = subprocess.run([os.environ["SCENE_FUZZ"], os.environ["LUMO_PLUGIN_DIR"], "--limits"],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert documented == run.stdout, "regenerate the list with: scene_fuzz PLUGIN_DIR --limits"
    assert documented.count("\n| ") > 50
