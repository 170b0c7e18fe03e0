"""render_slave as a real process on a free loopback port (its
distributed.conf's port entry), laid out in a
folder of its own (the program, PyLumo, LumoPlugins.xml, lumoplugins/, the
Tormak package with a recording LumoArchiveRenderer) over an embedded
installation under a temporary common data folder: the start-up failures,
the search path, a real Python client rendering through it, a client the
allow-list refuses, and the quit signals. Every wait is bounded; the
transport's time limits are shortened in the test's distributed.conf."""

import os
import pathlib
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

import pytest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "tests" / "core" / "render"))
from test_render_png import read_png  # noqa: E402

SCENE = ROOT / "examples" / "scene.xml"
READY = "Successfully initialized spawner. Waiting for jobs..."
SET_SCENE = "[XMLDRSlave::setScene] - successfully set DR scene"
# Long enough for a sanitizer build on a busy machine; a healthy run takes
# a fraction of it.
LIMIT_S = 120


def _env_list(name):
    return [p for p in os.environ.get(name, "").split(" ") if p]


class Slave(object):
    """A running render_slave whose standard output is read as it comes."""

    def __init__(self, args, env, processors=None):
        """processors: the number of this machine's processors the slave may
        run on (all when None)."""
        self.lines = []
        self._changed = threading.Condition()
        cpus = sorted(os.sched_getaffinity(0))[:processors] if processors else None
        self.process = subprocess.Popen([str(a) for a in args], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.stderr = []
        self._errors = threading.Thread(target=lambda: self.stderr.extend(self.process.stderr), daemon=True)
        self._errors.start()

    def _read(self):
        for line in self.process.stdout:
            with self._changed:
                self.lines.append(line.rstrip("\n"))
                self._changed.notify_all()
        with self._changed:
            self._changed.notify_all()

    def wait_for(self, predicate, limit=LIMIT_S):
        """True once predicate(lines) holds; False when the process ended or
        the limit passed first."""
        deadline = time.monotonic() + limit
        with self._changed:
            while not predicate(self.lines):
                left = deadline - time.monotonic()
                if left <= 0 or (self.process.poll() is not None and not self._reader.is_alive()):
                    return predicate(self.lines)
                self._changed.wait(min(left, 1.0))
        return True

    def count(self, text):
        with self._changed:
            return sum(1 for line in self.lines if line.strip() == text)

    def end(self, sig=None):
        """The exit code, after sig (when given) and at most the limit; then
        the process is killed."""
        if sig is not None and self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            rc = self.process.wait(LIMIT_S)
        except subprocess.TimeoutExpired:
            self.process.kill()
            rc = self.process.wait()
        self._reader.join(LIMIT_S)
        self._errors.join(LIMIT_S)
        return rc


_started = []


@pytest.fixture
def layout(tmp_path):
    """The folders of one slave: its program folder, the common data folder
    with the embedded installation, its configuration and temporary folders
    and the record of its package. A slave the test left running is killed."""
    folder = tmp_path / "slave"
    plugins = folder / "lumoplugins"
    plugins.mkdir(parents=True)
    shutil.copy2(os.environ["RENDER_SLAVE"], folder / "render_slave")
    module = pathlib.Path(os.environ["PYLUMO_MODULE"])
    (folder / module.name).symlink_to(module)
    for library in sorted(pathlib.Path(os.environ["LUMO_PLUGIN_DIR"]).glob("lumo_*.so")):
        (plugins / library.name).symlink_to(library)
    (folder / "LumoPlugins.xml").write_text("<Plugins/>\n")
    package = folder / "Tormak"
    package.mkdir()
    for source in pathlib.Path(os.environ["TORMAK_DIR"]).glob("*.py"):
        shutil.copy2(source, package / source.name)
    shutil.move(str(package / "lumorender.py"), str(package / "standin_lumorender.py"))
    shutil.copy2(HERE / "recording_lumorender.py", package / "lumorender.py")

    data = tmp_path / "data"
    home = data / "Tormak" / "Python311"
    home.mkdir(parents=True)
    (home / "Lib").symlink_to(os.environ["PYTHON_STDLIB"])
    (home / "DLLS").symlink_to(os.environ["PYTHON_DYNLOAD"])
    (tmp_path / "config" / "lumo").mkdir(parents=True)
    (tmp_path / "temp").mkdir()
    (tmp_path / "record").mkdir()
    yield tmp_path
    while _started:
        slave = _started.pop()
        if slave.process.poll() is None:
            slave.end(signal.SIGKILL)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_of(root):
    return int((root / "port").read_text())


def configure(root, *lines):
    """The settings lines, a free port for the slave (its clients' hosts
    name it) and short time limits."""
    port = free_port()
    (root / "port").write_text(str(port))
    lines = ["%s:%d" % (l, port) if l.startswith("host = ") else l for l in lines]
    timeouts = ["receive_timeout_ms = 10000", "idle_timeout_ms = 10000", "slave_finish_timeout_ms = 30000"]
    (root / "config" / "lumo" / "distributed.conf").write_text("\n".join(lines + ["port = %d" % port] + timeouts) + "\n")


def slave_env(root):
    env = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    # The first absolute entry counts; ".." and the doubled separator stay in
    # the folders built from it.
    env["XDG_DATA_DIRS"] = "relative/share:%s//:/usr/share" % (root / "temp" / ".." / "data")
    env["XDG_CONFIG_HOME"] = str(root / "config")
    env["TMPDIR"] = str(root / "temp")
    return env


def start(root, mode=""):
    if mode:
        (root / "record" / "mode").write_text(mode)
    slave = Slave([root / "slave" / "render_slave", root / "record"], slave_env(root))
    _started.append(slave)
    return slave


def events(root):
    path = root / "record" / "events"
    return path.read_text().splitlines() if path.exists() else []


def render_client(root, scene, *outputs):
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD",)}
    env["XDG_CONFIG_HOME"] = str(root / "config")
    env["PYTHONPATH"] = str(pathlib.Path(os.environ["TORMAK_DIR"]).parent)
    env["QT_QPA_PLATFORM"] = "offscreen"
    if _env_list("CLIENT_PRELOAD"):
        env["LD_PRELOAD"] = " ".join(_env_list("CLIENT_PRELOAD"))
        env["ASAN_OPTIONS"] = "detect_leaks=0:use_sigaltstack=0"
    run = subprocess.run([sys.executable, str(HERE / "dr_client_render.py"), str(scene),
                          os.environ["LUMO_PLUGIN_DIR"]] + list(outputs),
                         env=env, capture_output=True, text=True, timeout=4 * LIMIT_S)
    assert run.returncode == 0, run.stderr
    return run


def scene_copy(root, width, height, output_file=""):
    """examples/scene.xml at another size, naming an output file."""
    text = SCENE.read_text()
    text = text.replace('name="img_width" type="paramtype_int">\n<value> 160 </value>',
                        'name="img_width" type="paramtype_int">\n<value> %d </value>' % width)
    text = text.replace('name="img_height" type="paramtype_int">\n<value> 120 </value>',
                        'name="img_height" type="paramtype_int">\n<value> %d </value>' % height)
    text = text.replace('name="img_file" type="paramtype_string">\n<value>  </value>',
                        'name="img_file" type="paramtype_string">\n<value> %s </value>' % output_file)
    assert text.count("<value> %d </value>" % width) >= 1 and output_file in text
    path = root / "scene.xml"
    path.write_text(text)
    return path


def pixels(path):
    (w, h, _, _, _), values = read_png(path)
    return w, h, [p[:3] for p in values]


def within_one_level(a, b):
    return a == b or all(abs(x - y) <= 1 for x, y in zip(a, b))


@pytest.mark.parametrize("change, line, cause", [
    # The interpreter's own report, on standard error.
    ("no-python-library", None, None),
    ("no-pylumo", "Unable to load PyLumo", "no PyLumo"),
    ("no-lumorender", "Failed to create LumoArchiveRenderer", "Tormak.lumorender did not import"),
    # The package's traceback on standard error says why.
    ("no-plugins", "Failed to initialize LumoArchiveRenderer", None),
    ("no-renderer", "Failed to extract BasicLumoRenderer", "lumo_renderer is not a BasicLumoRenderer"),
    ("port-taken", "Failed to start the render server", "Address already in use"),
])
def test_start_up_failures_print_one_line_and_end_with_1(layout, change, line, cause):
    configure(layout, "allow = 127.0.0.1")
    folder = layout / "slave"
    blocker = None
    mode = ""
    if change == "no-python-library":
        (layout / "data" / "Tormak" / "Python311" / "Lib").unlink()
    elif change == "no-pylumo":
        next(folder.glob("PyLumo*")).unlink()
    elif change == "no-lumorender":
        (folder / "Tormak" / "lumorender.py").unlink()
    elif change == "no-plugins":
        shutil.rmtree(folder / "lumoplugins")
        (folder / "lumoplugins").mkdir()
    elif change == "no-renderer":
        mode = "no-renderer"
    elif change == "port-taken":
        blocker = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        # Past the earlier tests' closed connections; a listener still
        # keeps the slave from the port.
        blocker.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        blocker.bind(("127.0.0.1", port_of(layout)))
        blocker.listen(1)
    try:
        slave = start(layout, mode)
        rc = slave.end()
    finally:
        if blocker:
            blocker.close()
    assert rc == 1, (slave.lines, slave.stderr)
    if not line:
        assert slave.lines == [], slave.stderr
    elif not cause:
        assert slave.lines == [line], slave.stderr
        assert "no plug-in library loaded from" in "".join(slave.stderr)
    else:
        # The line, then its cause.
        assert len(slave.lines) == 1 and slave.lines[0].startswith(line + ": "), (slave.lines, slave.stderr)
        assert cause in slave.lines[0]
        if change == "port-taken":
            assert "port %d" % port_of(layout) in slave.lines[0]
    seen = events(layout)
    if change in ("no-python-library", "no-pylumo", "no-lumorender"):
        # No module of the package was imported.
        assert seen == []
    else:
        assert [e.split(" ")[0] for e in seen] == ["import", "initRenderer"]
    assert not list((layout / "temp").iterdir())


def test_a_client_renders_through_the_slave_and_its_job_leaves_nothing(layout):
    configure(layout, "allow = 127.0.0.1", "host = 127.0.0.1")
    canary = layout / "written-by-a-slave.png"
    # Large enough that the slave, which starts its image after the client,
    # still finds buckets left (a tenth of them or more on a busy machine).
    scene = scene_copy(layout, 320, 240, str(canary))
    slave = start(layout, "mark-later")
    assert slave.wait_for(lambda lines: READY in lines), (slave.lines, slave.stderr)

    # Before any job nothing is made.
    assert not list((layout / "temp").iterdir())
    local, shared, marked = (layout / name for name in ("local.png", "shared.png", "marked.png"))
    render_client(layout, scene, "local=%s" % local, "shared=%s" % shared, "shared=%s" % marked)
    w, h, a = pixels(local)
    assert (w, h) == (320, 240)
    # From its second scene on, the slave's scene differs from the client's:
    # what it rendered shows. Which buckets it gets is a race the slower
    # client almost never wins; a render it won is tried again, twice at most.
    changed, jobs = [], 2
    while True:
        _, _, m = pixels(marked)
        changed = [i for i in range(w * h) if not within_one_level(a[i], m[i])]
        if changed or jobs == 4:
            break
        render_client(layout, scene, "shared=%s" % marked)
        jobs += 1
    assert changed, "the slave rendered part of the image"
    assert len(changed) < w * h, "and the client the rest"
    # The image a slave helped with is the image rendered here alone.
    ws, hs, s = pixels(shared)
    assert (ws, hs) == (w, h) and all(within_one_level(p, q) for p, q in zip(a, s))

    assert slave.wait_for(lambda lines: sum(1 for l in lines if l.strip() == SET_SCENE) == jobs), slave.lines
    seen = events(layout)
    kinds = [e.split(" ")[0] for e in seen]
    assert kinds == ["import", "initRenderer"] + ["setup", "cleanup"] * jobs, seen
    # The package sees the program's folders only, in order.
    home = "%s/Tormak/Python311" % (layout / "temp" / ".." / "data")
    assert seen[0] == "import " + repr([home, home + "/DLLS", home + "/Lib", home + "/Lib/site-packages",
                                         str(layout / "slave")])
    assert seen[1] == "initRenderer %s/lumoplugins/lumo_*.so" % (layout / "slave")
    # Each job in a private folder of its own below the process's temporary
    # folder, with the client's scene byte for byte.
    setups = [e.split(" ") for e in seen if e.startswith("setup ")]
    folders = [os.path.dirname(s[2]) for s in setups]
    assert len(set(folders)) == jobs
    for n, (_, number, path, mode, below) in enumerate(setups, 1):
        assert number == str(n) and os.path.basename(path) == "LumoXMLDRSlave_SceneDescription.xml"
        assert mode == "0o700" and below == "True"
        assert os.path.commonpath([path, str(layout / "temp")]) == str(layout / "temp")
        assert (layout / "record" / ("received-%d.xml" % n)).read_bytes() == scene.read_bytes()
        assert not os.path.exists(os.path.dirname(path)), "the job folder goes with the job"
    # Only the process's own, empty, temporary folder is left while it runs.
    left = list((layout / "temp").iterdir())
    assert len(left) == 1 and left[0].name.startswith("lumo-") and not list(left[0].iterdir())
    # The scene's output file is the client's business.
    assert not canary.exists()
    assert any("is not written on a render slave" in l and str(canary) in l for l in slave.lines), slave.lines

    assert slave.end(signal.SIGTERM) == 0, slave.stderr
    assert not list((layout / "temp").iterdir()), "the temporary folder goes at exit"


def test_a_client_outside_the_allow_list_is_refused_before_any_hook(layout):
    # Only a documentation address is allowed; the server still listens on
    # loopback only.
    configure(layout, "allow = 192.0.2.1", "listen = 127.0.0.1", "host = 127.0.0.1")
    # An initRenderer that answers False lets start-up go on.
    slave = start(layout, "init-false")
    assert slave.wait_for(lambda lines: READY in lines), (slave.lines, slave.stderr)
    local, shared = layout / "local.png", layout / "shared.png"
    render_client(layout, SCENE, "local=%s" % local, "shared=%s" % shared)
    assert slave.wait_for(lambda lines: any("refused a connection from 127.0.0.1" in l for l in lines)), slave.lines
    # The client rendered alone; the slave made no folder and called no Python.
    assert pixels(local) == pixels(shared)
    assert [e.split(" ")[0] for e in events(layout)] == ["import", "initRenderer"]
    assert not list((layout / "temp").iterdir())
    assert slave.count(SET_SCENE) == 0
    assert slave.end(signal.SIGINT) == 0, slave.stderr


def test_a_quit_signal_during_a_job_ends_the_job_then_the_program(layout):
    # The job waits inside Python when the quit signal comes: the server
    # stops while the job still needs the interpreter lock for its end.
    configure(layout, "allow = 127.0.0.1", "host = 127.0.0.1")
    os.mkfifo(layout / "record" / "release")
    slave = start(layout, "hold-setup")
    assert slave.wait_for(lambda lines: READY in lines), (slave.lines, slave.stderr)
    client = threading.Thread(target=render_client, args=(layout, SCENE, "shared=%s" % (layout / "shared.png")))
    client.start()
    try:
        assert slave.wait_for(lambda lines: "holding the job" in lines), (slave.lines, slave.stderr)
        slave.process.send_signal(signal.SIGTERM)
    finally:
        with open(layout / "record" / "release", "w"):
            pass
    assert slave.end() == 0, (slave.lines, slave.stderr)
    client.join(4 * LIMIT_S)
    assert [e.split(" ")[0] for e in events(layout)] == ["import", "initRenderer", "setup", "cleanup"]
    assert not list((layout / "temp").iterdir())
