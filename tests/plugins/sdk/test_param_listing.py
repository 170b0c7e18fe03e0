"""What the plug-in folder tells the core stays byte for byte as kept in data/:
the list_plugins -v output, every type's parameter table (names, type codes,
counts, interfaces, help and hint texts, defaults to the bit) and the scene XML
of one default instance of every type."""
import os
import pathlib
import subprocess

DATA = pathlib.Path(__file__).parent / "data"
DRIVER = os.environ["LUMO_PARAM_LISTING_DRIVER"]
LIST_PLUGINS = os.environ["LUMO_LIST_PLUGINS"]
PLUGINS = os.path.realpath(os.environ["LUMO_PLUGIN_DIR"])


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def kept(name):
    return (DATA / name).read_bytes()


def test_list_plugins_verbose():
    # Paths name the build's folder, which is not part of what is compared.
    out = run(LIST_PLUGINS, "-v", PLUGINS).replace(PLUGINS.encode(), b"<plugins>")
    assert out == kept("list_plugins.txt")


def test_parameter_tables():
    assert run(DRIVER, "describe", PLUGINS) == kept("param_tables.txt")


def test_scene_of_default_instances(tmp_path):
    path = tmp_path / "scene.xml"
    run(DRIVER, "scene", PLUGINS, str(path))
    assert path.read_bytes() == kept("default_scene.xml")
