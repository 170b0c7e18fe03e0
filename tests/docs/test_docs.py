"""The README and the pages it leads to say what the tree holds: every link
resolves to a file of the checkout, every path named in code resolves (in the
checkout, or in the build tree for build/...), the README stays short, and
its Python and Ruby examples run as shown."""
import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(os.environ["LUMO_SOURCE_DIR"])
BUILD = pathlib.Path(os.environ["LUMO_BUILD_DIR"])
README = ROOT / "README.md"
PAGES = [README, ROOT / "examples" / "README.md", ROOT / "docs" / "README.md", ROOT / "docs" / "source-tree.md",
         ROOT / "docs" / "scene-format.md"]
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
CODE = re.compile(r"`([^`\s]+)`")
FENCE = re.compile(r"```(\w*)\n(.*?)```", re.S)
# Files the two commands write, not the build: named in the script that does.
WRITTEN_BY = {"build/showcase.png": ROOT / "scripts" / "run-main.sh"}



def text(page):
    return page.read_text(encoding="utf-8")


@pytest.mark.parametrize("page", PAGES, ids=lambda p: str(p.relative_to(ROOT)))
def test_every_link_is_a_file_of_the_tree(page):
    broken = []
    for target in LINK.findall(text(page)):
        if re.match(r"[a-z]+:", target) or target.startswith("#"):
            continue
        path = (page.parent / target.split("#")[0]).resolve()
        if not path.exists() or ROOT.resolve() not in path.parents:
            broken.append(target)
    assert not broken


def paths_named(page):
    """Path-like words in code spans and fenced blocks: with a slash, a known
    root folder first."""
    words = set(CODE.findall(text(page)))
    for _, block in FENCE.findall(text(page)):
        words.update(re.findall(r"[\w./*-]+/[\w./*-]+", block))
    roots = ("build/", "build-asan/", "scripts/", "examples/", "docs/", "standins/", "tests/", "plugins/")
    return sorted(w.strip(".,;:") for w in words if w.startswith(roots))


def test_every_path_the_readme_names_exists():
    missing = []
    for word in paths_named(README):
        if word in WRITTEN_BY:
            if word not in text(WRITTEN_BY[word]):
                missing.append(word)
        elif word.startswith("build-asan/"):
            if word.rstrip("/") not in text(ROOT / "scripts" / "run-tests.sh"):
                missing.append(word)
        elif word.startswith("build/"):
            if not list(BUILD.glob(word[len("build/"):].rstrip("/"))):
                missing.append(word)
        elif not list(ROOT.glob(word.rstrip("/"))):
            missing.append(word)
    assert not missing


def test_the_readme_is_short():
    assert len(README.read_bytes()) <= 12 * 1024


def example(language):
    blocks = [body for lang, body in FENCE.findall(text(README)) if lang == language]
    assert len(blocks) == 1, language
    # The examples name the build tree build/ and write into the working folder.
    return blocks[0].replace("build/", str(BUILD) + "/")


def test_the_python_example_renders_its_image(tmp_path):
    script = tmp_path / "example.py"
    script.write_text(example("python").replace('"examples/', '"%s/examples/' % ROOT))
    env = dict(os.environ, PYTHONPATH=str(BUILD / "lib" / "python"), QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env=env, capture_output=True, text=True,
                         timeout=300)
    assert run.returncode == 0, run.stderr
    assert (tmp_path / "lights.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_the_ruby_example_writes_the_settings(tmp_path):
    script = tmp_path / "example.rb"
    script.write_text(example("ruby"))
    run = subprocess.run(["ruby", "-I", str(BUILD / "lib" / "ruby"), str(script)], cwd=tmp_path,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert 'name="img_width"' in (tmp_path / "settings.xml").read_text()


def test_the_source_tree_page_names_every_library_and_program():
    # The build's list of deliverable targets: "<name> <type> <folder>". Plug-in
    # libraries are in the plug-in reference, which a test of its own keeps.
    page = text(ROOT / "docs" / "source-tree.md")
    named = set(CODE.findall(page))
    missing = []
    for line in (BUILD / "deliverables.txt").read_text().splitlines():
        name, kind, folder = (line.split() + [""])[:3]
        plugin = kind == "MODULE_LIBRARY" and folder.startswith("plugins/")
        if kind != "UTILITY" and not plugin and name not in named:
            missing.append(name)
    assert not missing


def test_the_scene_format_examples_are_xml():
    import xml.etree.ElementTree as ET
    blocks = [body for lang, body in FENCE.findall(text(ROOT / "docs" / "scene-format.md")) if lang == "xml"]
    assert blocks
    for body in blocks:
        ET.fromstring("<page>%s</page>" % body.replace('<?xml version="1.0"?>', ""))


def test_the_python_guide_runs(tmp_path):
    # Its blocks run in order in one interpreter, from the checkout's root.
    blocks = [body for lang, body in FENCE.findall(text(ROOT / "docs" / "python.md")) if lang == "python"]
    script = tmp_path / "guide.py"
    script.write_text("\n".join(blocks).replace('"build/', '"%s/' % BUILD))
    env = dict(os.environ, PYTHONPATH=str(BUILD / "lib" / "python"), QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([sys.executable, str(script)], cwd=ROOT, env=env, capture_output=True, text=True,
                         timeout=300)
    assert run.returncode == 0, run.stderr
