"""The real-time engine through the Python front end, as a user runs it: a
run stopped by the user (cancel_render) writes its image through the
production renderer's output path, and that image's mean is the production
render's of the same direct-lit scene within a few percent; under Xvfb with a
window manager (openbox), the engine's window and the frame buffer's window
show the image, checked on screenshots of the two windows. Through lumo-render
with no display: the run that wants its own window renders into the frame
buffer instead, --time stops it and Ctrl-C (SIGINT) stops it, each writing
the image, and --time is refused for a bucket render. cancel_render and
Ctrl-C come once the engine has shown its first whole pass (every pixel
holds a sample: the image stage's progress at its total), which the means
need; --time's limit leaves several times what that pass takes."""

import os
import pathlib
import re
import signal
import subprocess
import sys
import time

import pytest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[2]
sys.path.insert(0, str(ROOT / "tests" / "core" / "render"))
from test_render_png import read_png  # noqa: E402

SCENE = ROOT / "examples" / "scene.xml"
PLUGINS = os.environ["LUMO_PLUGIN_DIR"]
LUMO_RENDER = os.environ["LUMO_RENDER"]
LIMIT_S = 300
# --time's limit: the engine's first whole pass of the 160 x 120 image takes
# about 0.1 s of its run on two processors, 0.35 s in the sanitizer tree
# (RUN_SCALE 2); the limit leaves several times that for a loaded machine.
TIME_LIMIT_S = 1.0 * float(os.environ.get("RUN_SCALE", "1"))
# The engine takes the scene's background and lights as the core does; its
# progressive average settles within this much of the core's image.
MEAN_TOLERANCE = 0.04
# The warning of a run whose window cannot be opened, at the engine's line
# in the scene.
NO_WINDOW = ("%s:%d: RTEngine (instance 91), parameter separate_window: cannot open the engine's window (no "
             "display: DISPLAY is not set); the engine renders into the frame buffer, as with separate_window off")


def scene_with(root, name, width, height, engine=None):
    """The example scene at width x height, with an RTEngine of the given
    parameters (none: the production renderer)."""
    text = SCENE.read_text()
    for param, value in (("img_width", width), ("img_height", height)):
        old = 'name="%s" type="paramtype_int">\n<value> %d </value>' % (param, 160 if param == "img_width" else 120)
        assert old in text
        text = text.replace(old, 'name="%s" type="paramtype_int">\n<value> %d </value>' % (param, value))
    if engine is not None:
        params = "".join('<Param name="%s" type="paramtype_bool">\n<value> %d </value>\n</Param>\n' % kv
                         for kv in engine.items())
        text = text.replace("</Scene>", '<Plugin type="RTEngine" instanceid="91">\n%s</Plugin>\n</Scene>' % params)
    path = root / name
    path.write_text(text)
    return path


def child_env(root, env_extra=None):
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "DISPLAY")}
    if os.environ.get("CLIENT_PRELOAD"):
        env["LD_PRELOAD"] = os.environ["CLIENT_PRELOAD"]
        env["ASAN_OPTIONS"] = "detect_leaks=0:use_sigaltstack=0"
    env["PYTHONPATH"] = os.environ["PYLUMO_DIR"]
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    runtime = root / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = str(runtime)
    env.update(env_extra or {})
    return env


def two_processors():
    """Two processors bound the engine's run, whatever the machine has; and
    Ctrl-C reaches the child, whatever its parent ignores."""
    cpus = sorted(os.sched_getaffinity(0))[:2]

    def child():
        os.sched_setaffinity(0, cpus)
        signal.signal(signal.SIGINT, signal.SIG_DFL)
    return child


def render(root, scene, out, env_extra=None, *options):
    """rt_front_end_render.py; --engine stops the run after its first whole
    pass."""
    env = child_env(root, env_extra)
    run = subprocess.run([sys.executable, str(HERE / "rt_front_end_render.py"), str(scene), PLUGINS, str(out)] +
                         list(options), env=env, capture_output=True, text=True, timeout=LIMIT_S,
                         preexec_fn=two_processors())
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["finished"], (run.stdout, run.stderr)
    return run


def rgb(path):
    (w, h, _, _, _), values = read_png(path)
    return w, h, [p[:3] for p in values]


def mean(pixels):
    return [sum(p[c] for p in pixels) / len(pixels) for c in range(3)]


def assert_means_near(a, b, tolerance, what):
    for ca, cb in zip(a, b):
        assert abs(ca - cb) <= tolerance * max(cb, 1.0), (what, a, b)


@pytest.fixture(scope="module")
def production(tmp_path_factory):
    """The production render of the example scene at 160 x 120."""
    root = tmp_path_factory.mktemp("production")
    out = root / "production.png"
    # It ends by itself.
    render(root, scene_with(root, "scene.xml", 160, 120), out)
    return rgb(out)


def test_a_run_the_user_stops_writes_its_image(tmp_path, production):
    scene = scene_with(tmp_path, "rt.xml", 160, 120, {"separate_window": 0, "use_gi": 0})
    out = tmp_path / "rt.png"
    render(tmp_path, scene, out, None, "--engine")
    w, h, pixels = rgb(out)
    assert (w, h) == production[:2]
    assert_means_near(mean(pixels), mean(production[2]), MEAN_TOLERANCE, "the engine's image against the core's")


def lumo_render(root, scene, out, *options, env_extra=None):
    """lumo-render as a user starts it, without a display (unless env_extra
    names one): the Popen, whose standard error is a pipe of text."""
    return subprocess.Popen([LUMO_RENDER, str(scene), "-o", str(out), "--threads", "2"] + list(options),
                            env=child_env(root, env_extra), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            preexec_fn=two_processors())


def end_seconds(stderr):
    """The render time of lumo-render's end line."""
    found = re.search(r"image written to .* in ([0-9.]+) s,", stderr)
    assert found, stderr
    return float(found.group(1))


def test_lumo_render_time_stops_a_run_that_has_no_window_and_writes_its_image(tmp_path, production):
    # The engine wants its own window (the default), which cannot open here.
    scene = scene_with(tmp_path, "rt.xml", 160, 120, {"use_gi": 0})
    out = tmp_path / "rt.png"
    limit = TIME_LIMIT_S
    run = lumo_render(tmp_path, scene, out, "--time", "%g" % limit)
    _, stderr = run.communicate(timeout=LIMIT_S)
    assert run.returncode == 0, stderr
    assert "\nRendering image 100%" in stderr, ("no whole pass within the limit", stderr)
    line = scene.read_text().split("\n").index('<Plugin type="RTEngine" instanceid="91">') + 1
    assert stderr.count(NO_WINDOW % (scene, line)) == 1, stderr
    # The stop comes once the run has had its seconds, not before.
    assert end_seconds(stderr) >= limit, stderr
    w, h, pixels = rgb(out)
    assert (w, h) == production[:2]
    assert_means_near(mean(pixels), mean(production[2]), MEAN_TOLERANCE, "the engine's image against the core's")


def test_a_display_that_cannot_be_reached_is_named_in_the_warning(tmp_path):
    # A display number no server listens on: the warning names what was tried.
    scene = scene_with(tmp_path, "rt.xml", 16, 12, {"use_gi": 0})
    run = lumo_render(tmp_path, scene, tmp_path / "rt.png", "--time", "%g" % TIME_LIMIT_S,
                      env_extra={"DISPLAY": ":4093"})
    _, stderr = run.communicate(timeout=LIMIT_S)
    assert run.returncode == 0, stderr
    line = scene.read_text().split("\n").index('<Plugin type="RTEngine" instanceid="91">') + 1
    warning = ("%s:%d: RTEngine (instance 91), parameter separate_window: cannot open the engine's window on display "
               '":4093"; the engine renders into the frame buffer')
    assert stderr.count(warning % (scene, line)) == 1, stderr


def test_lumo_render_sigint_stops_an_engine_run_and_writes_its_image(tmp_path, production):
    scene = scene_with(tmp_path, "rt.xml", 160, 120, {"separate_window": 0, "use_gi": 0})
    out = tmp_path / "rt.png"
    run = lumo_render(tmp_path, scene, out)
    lines = []
    # The image's stage is the engine's run; its progress reaches 100 % with
    # the first whole pass.
    for line in run.stderr:
        lines.append(line)
        if line.startswith("Rendering image 100%"):
            break
    run.send_signal(signal.SIGINT)
    # The same buffered reader to its end: lines it read ahead are kept.
    stderr = "".join(lines) + run.stderr.read()
    run.wait(LIMIT_S)
    assert run.returncode == 0, stderr
    assert "lumo-render: stopped by Ctrl-C; the image as it stood is the render's" in stderr, stderr
    w, h, pixels = rgb(out)
    assert (w, h) == production[:2]
    assert_means_near(mean(pixels), mean(production[2]), MEAN_TOLERANCE, "the engine's image against the core's")


def test_lumo_render_refuses_time_for_a_bucket_render(tmp_path):
    scene = scene_with(tmp_path, "scene.xml", 16, 12)
    out = tmp_path / "out.png"
    run = lumo_render(tmp_path, scene, out, "--time", "1")
    _, stderr = run.communicate(timeout=LIMIT_S)
    assert run.returncode == 2, stderr
    assert ("lumo-render: --time stops a progressive engine's run (an RTEngine in the scene); %s renders in "
            "buckets, which end by themselves: leave --time out" % scene) in stderr, stderr
    assert not out.exists()


@pytest.fixture
def display(tmp_path):
    """An Xvfb on a display number of its own with openbox managing it; both
    end with the test. The server never resets: one that resets when its last
    client leaves (each xprop below) drops the connections being set up then,
    such as openbox's."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                               "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    with os.fdopen(read, "rb") as f:
        while not number.endswith(b"\n"):
            chunk = f.read(1)
            if not chunk:
                break
            number += chunk
    assert number.strip(), "Xvfb did not start"
    env = {"DISPLAY": ":" + number.decode().strip()}
    manager_log = tmp_path / "openbox.log"
    with open(manager_log, "wb") as log:
        manager = subprocess.Popen(["openbox"], env=dict(os.environ, **env), stdout=log, stderr=subprocess.STDOUT)
    try:
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=dict(os.environ, **env),
                                   capture_output=True, text=True)
            if "window id" in probe.stdout:
                break
            time.sleep(0.1)
        else:
            ended = manager.poll()
            pytest.fail("openbox did not take display %s (%s; xprop: %r): %s" % (
                env["DISPLAY"], "still running" if ended is None else "exited with %d" % ended,
                probe.stdout + probe.stderr, manager_log.read_text()))
        yield env
    finally:
        for process in (manager, server):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def test_the_engine_window_and_the_frame_buffer_window_show_the_image(tmp_path, display, production):
    scene = scene_with(tmp_path, "rt.xml", 160, 120, {"separate_window": 1, "use_gi": 0})
    out, shots = tmp_path / "rt.png", tmp_path / "shot"
    run = render(tmp_path, scene, out, dict(display, QT_QPA_PLATFORM="xcb"), "--engine", "--vfb", "--shots",
                 str(shots))
    w, h, image = rgb(out)
    assert (w, h) == (160, 120)
    assert_means_near(mean(image), mean(production[2]), MEAN_TOLERANCE, "the image saved after the window's run")

    # The engine's window: the image centred on grey, the status line above
    # it within the window.
    sw, sh, shot = rgb(pathlib.Path(str(shots) + "-rt.png"))
    assert sw >= w + 30 and sh >= h + 40, (sw, sh, run.stderr)
    grey = (128, 128, 128)
    x0 = (sw - w) // 2
    # The image's first row: the first without grey (the sky).
    y0 = next(y for y in range(sh - h + 1) if all(shot[y * sw + x] != grey for x in range(x0, x0 + w)))
    inside = [shot[(y0 + y) * sw + x0 + x] for y in range(h) for x in range(w)]
    assert max(max(p) for p in inside) > 32, "not black"
    assert_means_near(mean(inside), mean(image), 0.1, "the engine's window against the saved image")
    assert shot[(sh - 2) * sw + 1] == grey and shot[(y0 + h) * sw + x0] == grey, "grey around the image"
    text_rows = [y for y in range(y0) if any(shot[y * sw + x] != grey for x in range(sw))]
    assert text_rows, "the status line is drawn above the image"
    right = max(x for y in text_rows for x in range(sw) if shot[y * sw + x] != grey)
    assert right < sw - 2, "the status line ends inside the window"

    # The frame buffer's window, shown before the render: the image's size,
    # and the image the run left in it.
    vw, vh, vfb = rgb(pathlib.Path(str(shots) + "-vfb.png"))
    assert (vw, vh) == (w, h), run.stderr
    assert max(max(p) for p in vfb) > 32, "not black"
    assert_means_near(mean(vfb), mean(image), 0.05, "the frame buffer's window against the saved image")
