"""render_slave and lumo-render --slaves as a user runs them: from the build
tree as built and from a tree installed into a temporary prefix, the slave on
a free loopback port (--port 0) with no embedded Python installation (the
interpreter's own library), each tree's lumo-render rendering through its
slave, the image compared with the build tree's rendered alone; a busy slave refusing a second client at once; SIGTERM
ending a slave mid-job. Every wait is bounded; the transport's time limits
are shortened in the test's distributed.conf."""

import os
import pathlib
import re
import signal
import socket
import subprocess
import sys
import time

import pytest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from test_render_slave import LIMIT_S, READY, SET_SCENE, Slave, pixels, scene_copy, within_one_level  # noqa: E402

BUILD = pathlib.Path(os.environ["BUILD_DIR"])
LISTENING = re.compile(r"^Render slave listening on port (\d+)$")
JOB = re.compile(r"job from 127\.0\.0\.1 (\w+(?: off)?): (\d+) x (\d+), (\d+) buckets?, [0-9.]+ s")


class Tree(object):
    """Where one tree's programs are."""

    def __init__(self, bin_folder):
        self.slave, self.render = pathlib.Path(bin_folder) / "render_slave", pathlib.Path(bin_folder) / "lumo-render"


def build_tree():
    return Tree(BUILD / "bin")


@pytest.fixture
def home(tmp_path):
    """A user's folders: configuration (loopback only, short limits), an
    empty data folder and a temporary folder. Slaves left running are
    killed."""
    (tmp_path / "config" / "lumo").mkdir(parents=True)
    (tmp_path / "config" / "lumo" / "distributed.conf").write_text(
        "allow = 127.0.0.1\nreceive_timeout_ms = 10000\nidle_timeout_ms = 10000\nslave_finish_timeout_ms = 30000\n")
    (tmp_path / "data").mkdir()
    (tmp_path / "temp").mkdir()
    started = []
    yield tmp_path, started
    for slave in started:
        if slave.process.poll() is None:
            slave.end(signal.SIGKILL)


def user_env(root):
    env = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON") and k != "LD_PRELOAD"}
    env["XDG_CONFIG_HOME"] = str(root / "config")
    env["XDG_DATA_DIRS"] = str(root / "data")
    env["TMPDIR"] = str(root / "temp")
    return env


def client_env(root):
    """A client's: the user's, with the sanitizer's runtime for the
    uninstrumented interpreter where the tree has one."""
    env = user_env(root)
    if os.environ.get("CLIENT_PRELOAD"):
        env["LD_PRELOAD"] = os.environ["CLIENT_PRELOAD"]
        env["ASAN_OPTIONS"] = "detect_leaks=0:use_sigaltstack=0"
    runtime = root / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = str(runtime)
    return env


def start_slave(home, tree):
    root, started = home
    slave = Slave([tree.slave, "--port", "0"], user_env(root), processors=2)
    started.append(slave)
    assert slave.wait_for(lambda lines: READY in lines), (slave.lines, slave.stderr)
    ports = [int(m.group(1)) for m in map(LISTENING.match, slave.lines) if m]
    assert len(ports) == 1 and ports[0] > 0, slave.lines
    return slave, ports[0]


def client(root, tree, scene, out, port=None, wait=True):
    """lumo-render of the tree on one processor (a machine slower than its
    slave, so that the slave, which begins its image after the client, still
    finds buckets left), with the slave at port when given; its process, or
    its completed run when wait."""
    env = client_env(root)
    args = [str(tree.render), str(scene), "-o", str(out), "--quiet"]
    if port is not None:
        args += ["--slaves", "127.0.0.1:%d" % port]
    cpu = min(os.sched_getaffinity(0))
    popen = dict(env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                 preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))
    if not wait:
        return subprocess.Popen(args, **popen)
    run = subprocess.run(args, timeout=4 * LIMIT_S, **popen)
    assert run.returncode == 0, run.stderr
    return run


def jobs(slave):
    return [m.groups() for m in (JOB.search(line) for line in slave.lines) if m]


# Large enough that the slave, which begins its image after the client,
# finds buckets left (a tenth of them or more on a busy machine).
SIZE = (320, 240)


@pytest.fixture(scope="module")
def local_image(tmp_path_factory):
    """The build tree's lumo-render's image of the scene alone, the image
    every tree's renders with a slave must give."""
    root = tmp_path_factory.mktemp("local")
    scene = scene_copy(root, *SIZE)
    client(root, build_tree(), scene, root / "local.png")
    w, h, a = pixels(root / "local.png")
    assert (w, h) == SIZE
    return w, h, a


def render_through(home, tree, local_image):
    """Renders with the slave until the slave rendered part of one (at
    most three); each must agree with the local image within one level."""
    root, _ = home
    slave, port = start_slave(home, tree)
    scene = scene_copy(root, *SIZE)
    shared = root / "shared.png"
    w, h, a = local_image
    for attempt in range(3):
        client(root, tree, scene, shared, port)
        assert slave.wait_for(lambda lines: len(jobs(slave)) == attempt + 1), slave.lines
        how, jw, jh, buckets = jobs(slave)[-1]
        assert (how, int(jw), int(jh)) == ("rendered",) + SIZE, slave.lines
        ws, hs, s = pixels(shared)
        assert (ws, hs) == (w, h)
        assert all(within_one_level(p, q) for p, q in zip(a, s)), "the slave's buckets are the local image's"
        if int(buckets) > 0:
            break
    assert int(buckets) > 0, "the slave rendered part of the image: %s" % slave.lines
    assert slave.end(signal.SIGTERM) == 0, slave.stderr
    assert "Render slave stopping (SIGTERM)" in slave.lines
    assert not list((root / "temp").iterdir()), "the slave leaves no temporary file"


def test_the_slave_as_built_renders_for_a_client(home, local_image):
    render_through(home, build_tree(), local_image)


def test_the_slave_installed_in_a_prefix_renders_for_a_client(home, local_image):
    root, _ = home
    prefix = root / "prefix"
    run = subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], capture_output=True, text=True,
                         timeout=LIMIT_S)
    assert run.returncode == 0, run.stdout + run.stderr
    tree = Tree(prefix / "bin")
    # Nothing of the build tree is reached from the installed files.
    files = [tree.slave] + sorted((prefix / "lib" / "python").glob("PyLumo*.so")) + sorted(
        (prefix / "lib" / "lumo" / "plugins").glob("lumo_*.so"))
    assert len(files) > 50
    libs = subprocess.run(["ldd"] + [str(f) for f in files], capture_output=True, text=True).stdout
    assert str(BUILD / "lib" / "liblumo.so") not in libs and "not found" not in libs, libs
    render_through(home, tree, local_image)


def heavy_scene(root, name):
    """The example scene at 320 x 240 and 256 samples a pixel: one processor
    takes many seconds for it."""
    path = scene_copy(root, 320, 240)
    text = path.read_text().replace(
        "</Scene>", '<Plugin type="SettingsImageSampler" instanceid="90">\n<Param name="fixed_subdivs" '
        'type="paramtype_int">\n<value> 16 </value>\n</Param>\n</Plugin>\n</Scene>')
    target = root / name
    target.write_text(text)
    return target


def test_a_busy_slave_refuses_a_second_client_and_sigterm_ends_it_mid_job(home):
    root, _ = home
    tree = build_tree()
    slave, port = start_slave(home, tree)
    first = client(root, tree, heavy_scene(root, "heavy.xml"), root / "heavy.png", port, wait=False)
    second = None
    try:
        assert slave.wait_for(lambda lines: SET_SCENE in [l.strip() for l in lines]), slave.lines
        # A second client is told at once and renders its image alone: its
        # warning is awaited, not its render, which needs no slave.
        second = client(root, tree, scene_copy(root, 64, 48), root / "second.png", port, wait=False)
        told = []
        for line in second.stderr:
            told.append(line)
            if "busy with another client's job" in line:
                break
        assert "busy with another client's job" in "".join(told), told
        assert slave.wait_for(lambda lines: any(
            "refused a job from 127.0.0.1: busy with a job from 127.0.0.1" in l for l in lines)), slave.lines
        # The first job still runs; SIGTERM ends the slave within 2 s.
        assert slave.process.poll() is None and not jobs(slave)
        sent = time.monotonic()
        slave.process.send_signal(signal.SIGTERM)
        try:
            rc = slave.process.wait(LIMIT_S)
        finally:
            took = time.monotonic() - sent
        assert rc == 0, slave.stderr
        assert took < 2.0, "SIGTERM took %.2f s" % took
        slave.end()
        assert [j[0] for j in jobs(slave)] == ["stopped"], slave.lines
        assert "Render slave stopping (SIGTERM)" in slave.lines
        rest = second.communicate(timeout=4 * LIMIT_S)[1]
        assert second.returncode == 0, "".join(told) + rest
        assert pixels(root / "second.png")[:2] == (64, 48)
    finally:
        for process in (first, second):
            if process and process.poll() is None:
                process.kill()
                process.communicate(timeout=LIMIT_S)


@pytest.mark.parametrize("slaves, extra, message", [
    ("127.0.0.1:99999", [], "--slaves: bad entry '127.0.0.1:99999'"),
    (",", [], "--slaves: no slave given"),
    # A port nothing listens on (the test's own, closed).
    (None, [], "distributed render: no render host could be reached"),
    ("127.0.0.1", ["--width", "32"], "--slaves renders the scene file's own image size"),
])
def test_lumo_render_refuses_a_bad_or_unreachable_slave_list(home, slaves, extra, message):
    root, _ = home
    if slaves is None:
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            s.bind(("127.0.0.1", 0))
            slaves = "127.0.0.1:%d" % s.getsockname()[1]
    out = root / "out.png"
    run = subprocess.run([str(build_tree().render), str(scene_copy(root, 32, 24)), "-o", str(out), "--slaves", slaves]
                         + extra, env=client_env(root), capture_output=True, text=True, timeout=LIMIT_S)
    assert run.returncode == 1, run.stderr
    assert message in run.stderr and "Traceback" not in run.stderr, run.stderr
    assert not out.exists()
