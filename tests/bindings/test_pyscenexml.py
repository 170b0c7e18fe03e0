# PySceneXml imported by the real interpreter: material and options files
# written by the scene model's probes (or by hand where the bytes are plain
# text) turned into XML that xml.etree and xmllint read back; the extension
# test on paths; the argument rules; the library's exports.
import os
import pathlib
import subprocess
import xml.etree.ElementTree as ET

import pytest

import PySceneXml

ENVIRONMENT_SYMBOL = "TmkLumoCore::KelSequenceDataEnvironment::computeEnvironment(LUtils::LumoContext const&) const"
FUNCTIONS = [(PySceneXml.getKelmatXml, "kelmat"), (PySceneXml.getKeloptXml, "kelopt")]


def helper_env():
    # Helpers run without the sanitizer runtime that may be preloaded into
    # this interpreter; the probes carry their own.
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


def run(*args):
    done = subprocess.run([str(a) for a in args], capture_output=True, timeout=120, env=helper_env())
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return done.stdout.decode()


def probe(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.skip(variable + " is not set")
    return path


@pytest.fixture
def material_probe():
    path = probe("MATERIAL_PROBE")
    return lambda *args: run(path, *args)


@pytest.fixture
def settings_probe():
    path = probe("SETTINGS_PROBE")
    return lambda *args: run(path, *args)


def write_kelmat(material_probe, path, count):
    assert material_probe("kelmat-write", path, count).strip() == "1"
    return str(path)


def write_kelopt(settings_probe, path, which="new"):
    settings_probe("kelopt-write", which, path)
    return str(path)


def xmllint(path):
    done = subprocess.run(["xmllint", "--noout", str(path)], capture_output=True, timeout=60, env=helper_env())
    assert done.returncode == 0, done.stderr.decode(errors="replace")


def material_urls(assets):
    return [a.get("url") for a in assets.findall("Asset") if a.get("type") == "material"]


def test_the_module_and_its_error_type():
    assert PySceneXml.__doc__ is None
    assert PySceneXml.getKelmatXml.__doc__ == "Gets the xml from a kelmat file."
    assert PySceneXml.getKeloptXml.__doc__ == "Gets the xml from a kelopt file."
    error = PySceneXml.error
    assert (error.__module__, error.__name__) == ("PySceneXml", "error")
    assert error.__bases__ == (Exception,)


def test_a_material_file_is_its_asset_document(material_probe, tmp_path):
    path = write_kelmat(material_probe, tmp_path / "brick.kelmat", 1)
    text = PySceneXml.getKelmatXml(path)
    assert type(text) is str and text == material_probe("kelmat-xml", path)
    document = tmp_path / "brick.xml"
    document.write_text(text, encoding="utf-8")
    xmllint(document)
    root = ET.fromstring(text)
    assert root.tag == "Assets" and {a.tag for a in root} == {"Asset"}
    assert material_urls(root) == ["/Brick"]
    assert root.find("Asset[@url='/Brick/BRDFDiffuse']/plugin/lumoplugin").get("name") == "BRDFDiffuse"


def test_a_two_material_file_is_one_document_per_material(material_probe, tmp_path):
    path = write_kelmat(material_probe, tmp_path / "two.kelmat", 2)
    text = PySceneXml.getKelmatXml(path)
    assert text == material_probe("kelmat-xml", path)
    wrapped = tmp_path / "wrapped.xml"
    wrapped.write_text("<Library>\n" + text + "</Library>\n", encoding="utf-8")
    xmllint(wrapped)
    documents = ET.parse(wrapped).getroot()
    assert [d.tag for d in documents] == ["Assets", "Assets"]
    assert [material_urls(d) for d in documents] == [["/Brick"], ["/A&B <1>"]]


def test_an_options_file_is_its_settings_document(settings_probe, tmp_path):
    for which in ["new", "long"]:
        path = write_kelopt(settings_probe, tmp_path / (which + ".kelopt"), which)
        text = PySceneXml.getKeloptXml(path)
        assert type(text) is str and text == settings_probe("kelopt-xml", path)
        assert text.startswith("<Assets>\n") and text.endswith("</Assets>\n")
        document = tmp_path / (which + ".xml")
        document.write_text(text, encoding="utf-8")
        xmllint(document)
        root = ET.fromstring(text)
        # One group per settings asset, which comes after the assets it uses.
        assert root.tag == "Assets" and [g.tag for g in root] == ["Assets"] * 21
        assert {g[-1].get("type") for g in root} == {"settings"}
        output = root.find("Assets/Asset[@url='/SettingsOutput']")
        img_file = output.find("plugin/lumoplugin/parameters/parameter[@name='img_file']/value").text
        assert img_file == ("n" * 2047 if which == "long" else None)


def test_paths_outside_ascii_reach_the_file(material_probe, settings_probe, tmp_path):
    folder = tmp_path / "Matériaux 材质"
    folder.mkdir()
    kelmat = write_kelmat(material_probe, folder / "Brique é.kelmat", 1)
    kelopt = write_kelopt(settings_probe, folder / "Réglages ü.kelopt")
    assert material_urls(ET.fromstring(PySceneXml.getKelmatXml(kelmat))) == ["/Brick"]
    assert ET.fromstring(PySceneXml.getKeloptXml(kelopt)).tag == "Assets"


@pytest.mark.parametrize("name", ["A.KELMAT", "a.KelMat", "a.kelmaT", ".kelmat", "dir.x/a.b.kelmat"])
def test_the_material_extension_in_any_letter_case_is_accepted(material_probe, tmp_path, name):
    path = tmp_path / name
    path.parent.mkdir(parents=True, exist_ok=True)
    write_kelmat(material_probe, path, 1)
    assert material_urls(ET.fromstring(PySceneXml.getKelmatXml(str(path)))) == ["/Brick"]


@pytest.mark.parametrize("function,extension", FUNCTIONS, ids=["kelmat", "kelopt"])
@pytest.mark.parametrize("name", [
    "a.{ext}.bak",      # a further extension after it
    "dir.{ext}/file",   # the only dot in a folder name
    "dir.{ext}/",
    "a.",               # ending in a dot
    "a",                # no dot at all
    "",
    "a.{ext}x",
    "a.{ext} ",
    "a{ext}",
    "a.\u212a{rest}",   # the Kelvin sign, which only Unicode folds to "k"
])
def test_other_extensions_raise_the_module_error(function, extension, tmp_path, name):
    path = str(tmp_path) + "/" + name.format(ext=extension, rest=extension[1:]) if name else ""
    with pytest.raises(PySceneXml.error):
        function(path)


@pytest.mark.parametrize("function,other", [(PySceneXml.getKeloptXml, "kelmat"), (PySceneXml.getKelmatXml, "kelopt")],
                         ids=["kelopt-of-kelmat", "kelmat-of-kelopt"])
def test_the_other_kind_of_path_is_refused_before_the_file_is_read(function, other, tmp_path):
    # The file holds XML, which either function would hand back once opened.
    path = tmp_path / ("a." + other)
    path.write_text("<Assets/>", encoding="utf-8")
    with pytest.raises(PySceneXml.error, match=r"is not the path of a \."):
        function(str(path))


@pytest.mark.parametrize("function,extension", FUNCTIONS, ids=["kelmat", "kelopt"])
@pytest.mark.parametrize("arguments", [
    lambda p: (p.encode(),), lambda p: (bytearray(p.encode()),), lambda p: (pathlib.Path(p),), lambda p: (None,),
    lambda p: (1,), lambda p: (), lambda p: (p, p),
], ids=["bytes", "bytearray", "Path", "None", "int", "none", "two"])
def test_an_argument_that_is_not_one_str_raises_type_error(function, extension, arguments):
    with pytest.raises(TypeError):
        function(*arguments("a." + extension))


@pytest.mark.parametrize("function,extension", FUNCTIONS, ids=["kelmat", "kelopt"])
def test_a_str_subclass_is_a_path(function, extension, tmp_path):
    class Name(str):
        pass

    path = tmp_path / ("x." + extension)
    path.write_text("<Assets/>", encoding="utf-8")
    assert function(Name(str(path))) == "<Assets/>"


@pytest.mark.parametrize("function,extension", FUNCTIONS, ids=["kelmat", "kelopt"])
def test_a_null_character_in_the_path_is_refused(function, extension, tmp_path):
    # The file system would otherwise be given "target" alone, whose
    # extension was never checked.
    target = tmp_path / "target"
    target.write_text("<secret/>", encoding="utf-8")
    with pytest.raises(ValueError, match="null character"):
        function(str(target) + "\0." + extension)


@pytest.mark.parametrize("function,extension", FUNCTIONS, ids=["kelmat", "kelopt"])
@pytest.mark.parametrize("what,content,text", [
    ("an XML document", "<Assets>\n  <Asset url=\"/\u00e9t\u00e9 \u6750\"/>\n</Assets>\n".encode(), None),
    ("XML after a byte order mark", "\ufeff \r\n<Assets>caf\u00e9</Assets>\n".encode(), None),
    ("XML in the ANSI code page", b"<a>caf\xe9</a>", "<a>caf\u00e9</a>"),
    ("XML cut at a zero byte", b"<Assets/>X\0more", "<Assets/>X"),
    ("not markup", b"PK\3\4 an archive <x>", ""),
    ("empty", b"", ""),
])
def test_a_file_of_neither_kind_gives_its_xml_text_or_nothing(function, extension, tmp_path, what, content, text):
    path = tmp_path / ("other." + extension)
    path.write_bytes(content)
    assert function(str(path)) == (content.decode("utf-8") if text is None else text), what


@pytest.mark.parametrize("function,extension", FUNCTIONS, ids=["kelmat", "kelopt"])
def test_a_file_that_cannot_be_opened_gives_the_empty_text(function, extension, tmp_path):
    assert function(str(tmp_path / ("missing." + extension))) == ""
    assert function(str(tmp_path / "no folder" / ("missing." + extension))) == ""
    folder = tmp_path / ("folder." + extension)
    folder.mkdir()
    assert function(str(folder)) == ""


def test_the_library_exports_its_init_function_and_the_environment_operation():
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", PySceneXml.__file__], check=True,
                         capture_output=True, text=True, env=helper_env()).stdout
    names = sorted(line.split(" ", 2)[2] for line in out.splitlines() if line.count(" ") >= 2)
    assert names == ["PyInit_PySceneXml", ENVIRONMENT_SYMBOL]
