"""lumo-render as a user runs it, with no environment variables: a table of
bad scenes made by editing the example scene (each names its file, line,
plug-in and parameter, exits 2 and shows no traceback), values outside the
parameter tables' ranges named at their lines, the size, thread and
output options read back from the PNG and the end line, the default thread
count under an affinity mask of one processor, the progress lines that
--quiet turns off, and a plug-in's message at render time shown at its place
in the scene."""

import os
import pathlib
import re
import shutil
import struct
import subprocess
import zlib

import pytest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
SCENE = (ROOT / "examples" / "scene.xml").read_text()
LUMO_RENDER = os.environ["LUMO_RENDER"]
# Only what the sanitizer tree's runtime needs passes to the program.
ENV = {k: v for k, v in os.environ.items() if k in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")}

BITMAP = ('<Plugin type="BitmapBuffer" instanceid="50">\n<Param name="file" type="paramtype_string">\n'
          '<value> tex/missing.png </value>\n</Param>\n</Plugin>\n')


def run(args, cwd, env=ENV, preexec=None):
    return subprocess.run([LUMO_RENDER] + [str(a) for a in args], cwd=str(cwd), env=env, capture_output=True,
                          text=True, timeout=300, preexec_fn=preexec)


def png_size(path):
    """Width and height from the IHDR chunk, its CRC checked with zlib."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    length, kind = struct.unpack(">I4s", data[8:16])
    assert kind == b"IHDR" and length == 13
    assert struct.unpack(">I", data[29:33])[0] == zlib.crc32(data[12:29])
    return struct.unpack(">II", data[16:24])


def line_of(text, needle, nth=1):
    """The 1-based line of the nth line holding needle."""
    hits = [i + 1 for i, line in enumerate(text.split("\n")) if needle in line]
    return hits[nth - 1]


# name, edits of the scene (old, new, count), the arguments after the scene,
# where the fault is (a text on its line and which such line; None: not in the
# scene), the names the message holds.
O = ["-o", "out.png"]
BAD = [
    ("unknown plug-in type", ('type="LightOmni"', 'type="LightOmnii"', 1), O, ('type="LightOmnii"', 1),
     ["LightOmnii (instance 4)", "no such plug-in type", "did you mean LightOmni?"]),
    ("unknown parameter", ('name="img_width"', 'name="img_widht"', 1), O, ('name="img_widht"', 1),
     ["SettingsOutput (instance 1), parameter img_widht", "no such parameter", "did you mean img_width?"]),
    ("wrong value type", ('<Param name="img_height" type="paramtype_int">', '<Param name="img_height" '
                          'type="paramtype_string">', 1), O, ('name="img_height"', 1),
     ["SettingsOutput (instance 1), parameter img_height", "paramtype_string", "paramtype_int"]),
    ("unparsable literal", ("<value> 160 </value>", "<value> big </value>", 1), O, ("<value> big </value>", 1),
     ["SettingsOutput (instance 1), parameter img_width", '"big" does not read as an integer']),
    ("dangling reference", ("<value> 7 </value>", "<value> 77 </value>", 1), O, ("<value> 77 </value>", 1),
     ["Node (instance 9), parameter geometry", "no instance 77"]),
    ("file that does not open", ('<Plugin type="SettingsEnvironment"', BITMAP + '<Plugin type="SettingsEnvironment"',
                                 1), O, ("tex/missing.png", 1),
     ["BitmapBuffer (instance 50), parameter file", 'cannot open "tex/missing.png"', "tex/missing.png,",
      "/missing.png)"]),
    ("malformed XML", ("</Plugin>\n<Plugin type=\"RenderView\"", "</Plugn>\n<Plugin type=\"RenderView\"", 1), [],
     ("</Plugn>", 1), ["malformed XML at column", "mismatched tag"]),
    ("output format", None, ["-o", "out.xyz"], None, ['cannot write the image "', 'out.xyz": unknown image format '
                                                      '".xyz" (known: .png']),
    ("output folder", None, ["-o", "no/such/folder/out.png"], None, ['cannot write the image "', 'no such folder "',
                                                                      'no/such/folder"']),
    ("scene's output folder", [('<Param name="img_dir" type="paramtype_string">\n<value>  </value>',
                                '<Param name="img_dir" type="paramtype_string">\n<value> missing_dir </value>', 1),
                               ('<Param name="img_file" type="paramtype_string">\n<value>  </value>',
                                '<Param name="img_file" type="paramtype_string">\n<value> out.png </value>', 1)],
     ["--width", "8"], ('<Param name="img_file"', 1), ["SettingsOutput (instance 1), parameter img_file",
                                                      'cannot write the image "missing_dir/out.png"',
                                                      'no such folder "missing_dir"']),
]


@pytest.mark.parametrize("name,edit,args,fault,names", BAD, ids=[b[0] for b in BAD])
def test_a_bad_scene_is_named_where_it_is_wrong(tmp_path, name, edit, args, fault, names):
    text = SCENE
    for old, new, n in ([edit] if isinstance(edit, tuple) else edit or []):
        assert text.count(old) >= n
        text = text.replace(old, new, n)
    (tmp_path / "bad.xml").write_text(text)
    r = run(["bad.xml"] + args, tmp_path)
    assert r.returncode == 2, r.stderr
    assert "Traceback" not in r.stderr
    if fault is None:
        message = [line for line in r.stderr.splitlines() if line.startswith("cannot write the image")]
    else:
        prefix = "bad.xml:%d: " % line_of(text, *fault)
        message = [line for line in r.stderr.splitlines() if line.startswith(prefix)]
    assert len(message) == 1, r.stderr
    for n in names:
        assert n in message[0], (n, message[0])
    assert "nothing rendered" in r.stderr
    assert not (tmp_path / "out.png").exists()


def test_a_scene_that_does_not_open_and_usage_mistakes(tmp_path):
    r = run(["nowhere.xml", "-o", "out.png"], tmp_path)
    assert r.returncode == 2
    assert "nowhere.xml: cannot open the scene: No such file or directory" in r.stderr.splitlines()
    assert "Traceback" not in r.stderr
    for bad in (["--width", "0", "s.xml"], ["--threads", "many", "s.xml"], []):
        r = run(bad, tmp_path)
        assert r.returncode == 2 and "usage: lumo-render" in r.stderr and "Traceback" not in r.stderr


def test_keep_going_renders_with_the_errors_said(tmp_path):
    (tmp_path / "bad.xml").write_text(SCENE.replace('<Plugin type="SettingsEnvironment"',
                                                    BITMAP + '<Plugin type="SettingsEnvironment"', 1))
    r = run(["bad.xml", "-o", "out.png", "--keep-going", "--width", "16", "--height", "12"], tmp_path)
    assert r.returncode == 0, r.stderr
    assert 'parameter file: cannot open "tex/missing.png"' in r.stderr
    assert png_size(tmp_path / "out.png") == (16, 12)


# Values outside what the parameter tables allow, found as the scene loads:
# fixed_subdivs and ior given, the arguments after the scene, the exit
# status, and the messages at the values' lines. A clamped value is a
# warning and the image is rendered; one that is not finite is an error.
SAMPLER_AND_GLASS = ('<Plugin type="SettingsImageSampler" instanceid="60">\n'
                     '<Param name="fixed_subdivs" type="paramtype_int">\n<value> %s </value>\n</Param>\n</Plugin>\n'
                     '<Plugin type="BRDFGlass" instanceid="61">\n'
                     '<Param name="ior" type="paramtype_float">\n<value> %s </value>\n</Param>\n</Plugin>\n')
SUBDIVS = "SettingsImageSampler (instance 60), parameter fixed_subdivs: "
IOR = "BRDFGlass (instance 61), parameter ior: "
VALUES = [
    ("100000", "nan", O, 2, [("fixed_subdivs", SUBDIVS + "100000 is above its largest value, 256; 256 is used"),
                             ("ior", IOR + "nan is not a finite number; the default, 1.55, is used")]),
    ("0", "1.6", O + ["--width", "8", "--height", "8"], 0,
     [("fixed_subdivs", SUBDIVS + "0 is below its smallest value, 1; 1 is used")]),
    ("4", "-inf", O, 2, [("ior", IOR + "-inf is not a finite number; the default, 1.55, is used")]),
    ("4", "nan", O + ["--width", "8", "--height", "8", "--keep-going"], 0,
     [("ior", IOR + "nan is not a finite number; the default, 1.55, is used")]),
]


@pytest.mark.parametrize("subdivs,ior,args,status,messages", VALUES, ids=[v[0] + "," + v[1] for v in VALUES])
def test_values_outside_the_tables_are_named_at_their_line(tmp_path, subdivs, ior, args, status, messages):
    text = SCENE.replace('<Plugin type="SettingsEnvironment"',
                         SAMPLER_AND_GLASS % (subdivs, ior) + '<Plugin type="SettingsEnvironment"', 1)
    (tmp_path / "values.xml").write_text(text)
    r = run(["values.xml"] + args, tmp_path)
    assert r.returncode == status, r.stderr
    assert "Traceback" not in r.stderr
    for name, message in messages:
        line = line_of(text, '<Param name="%s"' % name) + 1
        assert "values.xml:%d: %s" % (line, message) in r.stderr.splitlines(), r.stderr
        # Said once, where it is: the render does not repeat it without its line.
        assert r.stderr.count(message[message.index("parameter "):]) == 1, r.stderr
    assert ("nothing rendered" in r.stderr) == (status == 2)
    assert (tmp_path / "out.png").exists() == (status == 0)


END = re.compile(r"^(\d+) x (\d+) image written to (.+) in [\d.]+ s, [\d.e+-]+ M rays/s, (\d+) render threads?$",
                 re.M)


def test_size_threads_and_output_from_the_command_line(tmp_path):
    (tmp_path / "sub").mkdir()
    # Neither the scene's 160 x 120 nor its aspect.
    r = run([ROOT / "examples" / "scene.xml", "-o", "sub/out.png", "--width", "48", "--height", "40",
             "--threads", "1"], tmp_path)
    assert r.returncode == 0, r.stderr
    assert png_size(tmp_path / "sub" / "out.png") == (48, 40)
    end = END.findall(r.stderr)
    assert end == [("48", "40", str(tmp_path / "sub" / "out.png"), "1")], r.stderr


def test_the_default_threads_are_the_processors_it_may_run_on(tmp_path):
    one = min(os.sched_getaffinity(0))
    if shutil.which("taskset"):
        r = subprocess.run(["taskset", "-c", str(one), LUMO_RENDER, str(ROOT / "examples" / "scene.xml"), "-o",
                            "out.png", "--width", "32", "--height", "24"], cwd=str(tmp_path), env=ENV,
                           capture_output=True, text=True, timeout=300)
    else:
        r = run([ROOT / "examples" / "scene.xml", "-o", "out.png", "--width", "32", "--height", "24"], tmp_path,
                preexec=lambda: os.sched_setaffinity(0, {one}))
    assert r.returncode == 0, r.stderr
    assert [m[3] for m in END.findall(r.stderr)] == ["1"], r.stderr


def test_progress_lines_and_the_end_line_and_none_when_quiet(tmp_path):
    # The scene's own 160 x 120 is twelve buckets: each tenth is reached by
    # a bucket of its own, so every tenth has its line.
    r = run([ROOT / "examples" / "scene.xml", "-o", "out.png", "--threads", "1"], tmp_path)
    assert r.returncode == 0, r.stderr
    lines = r.stderr.splitlines()
    assert lines[0].startswith("Loading scene  ")
    assert any(line.startswith("Building geometry  ") for line in lines)
    shares = [int(m.group(1)) for m in (re.match(r"^Rendering image +(\d+)%  \d+:\d\d elapsed", line)
                                         for line in lines) if m]
    assert len(shares) == 10 and shares == sorted(shares) and shares[-1] == 100, r.stderr
    assert all(re.search(r"elapsed, \d+:\d\d left$", line) for line in lines
               if re.match(r"^Rendering image +[1-9]\d?%", line)), r.stderr
    assert END.match(lines[-1]), lines[-1]

    q = run([ROOT / "examples" / "scene.xml", "-o", "quiet.png", "--quiet", "--width", "64", "--height", "48"],
            tmp_path)
    assert q.returncode == 0 and q.stderr == "", q.stderr
    assert png_size(tmp_path / "quiet.png") == (64, 48)


def test_a_render_channel_file_that_cannot_be_written_fails_the_run(tmp_path):
    # A folder in the place of the Diffuse channel's file: the image and the
    # other channel's file are written all the same.
    channels = ('<Plugin type="SettingsRenderChannels" instanceid="60">\n<Param name="channel_names" '
                'type="paramtype_string">\n<value><entry>Diffuse</entry><entry>ZDepth</entry></value>\n'
                '</Param>\n</Plugin>\n</Scene>')
    (tmp_path / "scene.xml").write_text(SCENE.replace("</Scene>", channels))
    (tmp_path / "out.Diffuse.png").mkdir()
    r = run(["scene.xml", "-o", "out.png", "--width", "32", "--height", "24", "--quiet"], tmp_path)
    assert r.returncode == 1, r.stderr
    assert 'Cannot save "%s": ' % (tmp_path / "out.Diffuse.png") in r.stderr, r.stderr
    assert r.stderr.endswith("lumo-render: 1 render channel file could not be written beside %s\n"
                             % (tmp_path / "out.png")), r.stderr
    assert png_size(tmp_path / "out.png") == png_size(tmp_path / "out.ZDepth.png") == (32, 24)


CHANNELS = ('<Plugin type="SettingsRenderChannels" instanceid="60">\n<Param name="channel_names" '
            'type="paramtype_string">\n<value><entry>Difuse</entry></value>\n</Param>\n</Plugin>\n</Scene>')


def node_10_on_a_material(scene):
    geometry = scene.index('<Param name="geometry"', scene.index('instanceid="10"'))
    return scene[:geometry] + scene[geometry:].replace("<value> 8 </value>", "<value> 5 </value>", 1)


@pytest.mark.parametrize("edit,place,message", [
    # A channel name no channel has, found by the plug-in as the render
    # begins: at the parameter's line.
    (lambda scene: scene.replace("</Scene>", CHANNELS), 'name="channel_names"',
     'SettingsRenderChannels (instance 60), parameter channel_names: no render channel "Difuse"; it is left out; '
     'did you mean Diffuse?'),
    # A node whose geometry is a material: the node's own text, at its line.
    (node_10_on_a_material, 'instanceid="10"', 'No geometry source specified for node "Node@10"'),
])
def test_what_the_render_says_of_a_plugin_is_shown_at_its_place(tmp_path, edit, place, message):
    scene = edit(SCENE)
    assert scene != SCENE
    (tmp_path / "scene.xml").write_text(scene)
    r = run(["scene.xml", "-o", "out.png", "--width", "32", "--height", "24", "--quiet"], tmp_path)
    assert r.returncode == 0, r.stderr
    assert r.stderr == "scene.xml:%d: %s\n" % (line_of(scene, place), message), r.stderr
