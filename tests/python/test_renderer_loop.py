"""BasicLumoRenderer under a PyQt6 loop: the asynchronous render, the
finished callable, cancelling during a Python callable, and the faults the
renderer guards against."""

import threading

import pytest

import PyLumo
from conftest import Gate, run_loop_until

LUtils = PyLumo.LUtils


def small_scene(renderer, mask, size=16):
    assert renderer.load_library(mask)
    out = renderer.new_plugin("SettingsOutput", "output")
    keep = [LUtils.DefIntParam("img_width", size), LUtils.DefIntParam("img_height", size)]
    for p in keep:
        assert out.setParameter(p) == 1
    env = renderer.new_plugin("SettingsEnvironment", "env")
    assert env.setParameter(LUtils.DefColorParam("bg_color", LUtils.Color(0.2, 0.4, 0.6))) == 1
    return out


def gated_progress(gate):
    progress = PyLumo.PyQtProgressCallback()
    progress.SetCallbackFunctions(gate, gate, gate)
    return progress


def test_render_returns_while_a_callable_holds_the_sequence(app, plugin_mask):
    r = PyLumo.BasicLumoRenderer()
    r.setup_vfb(0)
    small_scene(r, plugin_mask)
    gate = Gate()
    progress = gated_progress(gate)
    r.set_progress_callback(progress)
    seen = []

    def finished():
        seen.append((threading.current_thread() is threading.main_thread(), r.is_render_finished()))

    r.set_render_finished_callback(finished)
    r.render()
    assert gate.entered.wait(60)
    assert not r.is_render_finished()
    gate.release.set()
    assert run_loop_until(app, lambda: seen)
    app.processEvents()
    assert seen == [(True, True)]
    assert progress.GetDone() == 1
    # The render emptied the manager; the old handle is dead.
    assert r.find_plugin("output") is None


def test_cancel_during_a_python_callable_returns_done(app, plugin_mask):
    r = PyLumo.BasicLumoRenderer()
    r.setup_vfb(0)
    small_scene(r, plugin_mask, 64)
    progress = PyLumo.PyQtProgressCallback()
    entered = threading.Event()

    def hold(*args):
        # Returns only once cancel_render has set the abort flag, which it
        # can do only while it has given up the interpreter lock.
        entered.set()
        while not progress.GetAbort():
            pass

    progress.SetCallbackFunctions(hold, hold, hold)
    r.set_progress_callback(progress)
    r.render()
    assert entered.wait(60)
    r.cancel_render()
    assert progress.GetDone() == 1
    assert r.is_render_finished()
    r.cancel_render()  # finished: returns at once


def test_an_image_too_large_for_memory_ends_the_render_as_failed(app, plugin_mask):
    # 100000 x 100000 pixels: a frame buffer of some 280 GB.
    r = PyLumo.BasicLumoRenderer()
    r.setup_vfb(0)
    small_scene(r, plugin_mask, 100000)
    lines = []
    progress = PyLumo.PyQtProgressCallback()
    progress.SetCallbackFunctions(lines.append, lambda *a: None, lambda *a: None)
    r.set_progress_callback(progress)
    done = []
    r.set_render_finished_callback(lambda: done.append(r.is_render_finished()))
    r.render()
    assert run_loop_until(app, lambda: done)
    assert done == [True]
    assert [l for l in lines if "not enough memory" in l] == [
        "frame buffer: not enough memory for an image of 100000 x 100000 pixels"], lines


def test_a_second_render_while_running_starts_nothing(app, plugin_mask):
    r = PyLumo.BasicLumoRenderer()
    r.setup_vfb(0)
    small_scene(r, plugin_mask)
    gate = Gate()
    r.set_progress_callback(gated_progress(gate))
    calls = []
    r.set_render_finished_callback(lambda: calls.append(1))
    r.render()
    assert gate.entered.wait(60)
    r.render()  # the running job is not replaced
    gate.release.set()
    assert run_loop_until(app, lambda: calls)
    app.processEvents()
    assert calls == [1]


def test_the_finished_event_keeps_its_callable(app, plugin_mask):
    r = PyLumo.BasicLumoRenderer()
    small_scene(r, plugin_mask)
    gate = Gate()
    r.set_progress_callback(gated_progress(gate))
    calls = []

    class Once(object):
        def __call__(self):
            calls.append("first")

    r.set_render_finished_callback(Once())
    r.render()
    assert gate.entered.wait(60)
    # Replacing the callable drops the renderer's reference to the first;
    # the job holds its own.
    r.set_render_finished_callback(lambda: calls.append("second"))
    gate.release.set()
    assert run_loop_until(app, lambda: calls)
    app.processEvents()
    assert calls == ["first"]


def test_non_callables_are_ignored(app, plugin_mask):
    r = PyLumo.BasicLumoRenderer()
    small_scene(r, plugin_mask)
    calls = []
    r.set_render_finished_callback(lambda: calls.append(1))
    r.set_render_finished_callback(None)
    r.set_render_finished_callback(42)
    r.render()
    assert run_loop_until(app, lambda: calls)
    assert calls == [1]


def test_plugin_handles_die_with_the_automatic_clear(app, plugin_mask):
    r = PyLumo.BasicLumoRenderer()
    out = small_scene(r, plugin_mask)
    found = r.find_plugin("output")
    assert found.getTypeName() == "SettingsOutput"
    done = []
    r.set_render_finished_callback(lambda: done.append(1))
    r.render()
    assert run_loop_until(app, lambda: done)
    for handle in (out, found):
        with pytest.raises(RuntimeError):
            handle.setParameter(LUtils.DefIntParam("img_width", 8))
        with pytest.raises(RuntimeError):
            LUtils.DefPluginParam("geometry", handle)
    assert r.find_plugin("output") is None
    m = PyLumo.AdvancedPluginManager()
    assert m.load_library(plugin_mask)
    p = m.new_plugin("SettingsOutput", "o")
    m.clear()
    with pytest.raises(RuntimeError):
        p.getTypeName()


def test_argument_rules(app):
    r = PyLumo.BasicLumoRenderer()
    with pytest.raises(TypeError):
        r.show_vfb(1)
    r.show_vfb(False)  # no frame buffer: nothing
    with pytest.raises(TypeError):
        r.use_lowThreadPriority(0)
    with pytest.raises(TypeError):
        LUtils.Color(1.0, 2.0)
    assert len(LUtils.IntTable(3)) == 3
    assert str(LUtils.Color(1, 0.5, 0)) == "LUtils::Color(1, 0.5, 0)"
    assert str(LUtils.Matrix()) == "LUtils::Matrix([ 1, 0, 0 ], [ 0, 1, 0 ], [ 0, 0, 1 ] )"
    r.set_current_xml_path("/tmp/a.xml")
    assert r.current_xml_path() == "/tmp/a.xml"


@pytest.mark.parametrize("call, error", [
    (lambda: PyLumo.createListForType("nosuch", 3), ValueError),
    (lambda: PyLumo.hex_to_list("3f800000", "nosuch"), ValueError),
    (lambda: PyLumo.createListParam("nosuch", "n", LUtils.IntTable(1)), ValueError),
    (lambda: PyLumo.createListParam("integer", "n", LUtils.FloatTable(1)), TypeError),
    (lambda: PyLumo.createListParam("integer", "n", None), TypeError),
])
def test_list_functions_raise_for_bad_requests(call, error):
    with pytest.raises(error):
        call()


@pytest.mark.parametrize("text, kind, expected", [
    ("3f800000", "integer", [1065353216]),
    ("", "integer", []),
    ("3f800000" * 3, "vector", [(1.0, 1.0, 1.0)]),
    ("", "vector", []),
    ("3f8000003f80", "integer", [1065353216]),
    ("c0000000" "3f800000" "00000000", "vector", [(-2.0, 1.0, 0.0)]),
])
def test_hex_to_list(text, kind, expected):
    t = PyLumo.hex_to_list(text, kind)
    got = [t[i] if kind == "integer" else (t[i].x, t[i].y, t[i].z) for i in range(len(t))]
    assert got == expected


@pytest.mark.parametrize("value, text", [(1.0, "3f800000"), (-2.0, "c0000000"), (0.0, "00000000"),
                                         (0.5, "3f000000")])
def test_float_to_hex_and_back(value, text):
    assert PyLumo.float_to_hex(value) == text
    assert PyLumo.hex_to_float(text) == value
    assert PyLumo.hex_to_float("0x" + text) == value


def test_create_list_param_copies_the_table():
    t = PyLumo.createListForType("integer", 3)
    for i in range(3):
        t[i] = 10 * i
    p = PyLumo.createListParam("integer", "faces", t)
    t[0] = 99
    assert p.getName() == "faces" and p.getCount() == 3
    assert [p.getInt(i, 0.0) for i in range(3)] == [0, 10, 20]


def test_ctypes_conversions(app):
    import ctypes
    lib = ctypes.PyDLL(PyLumo.__file__)
    from_py = lib.ConvertBasicLumoRendererFromPython
    from_py.restype, from_py.argtypes = ctypes.c_void_p, [ctypes.py_object]
    to_py = lib.ConvertBasicLumoRendererToPython
    to_py.restype, to_py.argtypes = ctypes.py_object, [ctypes.c_void_p]
    r = PyLumo.BasicLumoRenderer()
    assert from_py(None) is None
    assert from_py(PyLumo.AdvancedPluginManager()) is None
    assert from_py(42) is None
    addr = from_py(r)
    assert addr
    assert to_py(addr) is r


def test_a_client_without_hosts_still_renders(app, plugin_mask):
    r = PyLumo.BasicLumoRenderer()
    r.setup_dr_client()
    r.setup_dr_client()  # replaces the first
    r.setup_vfb(0)
    small_scene(r, plugin_mask)
    done = []
    r.set_render_finished_callback(lambda: done.append(1))
    r.render()
    assert run_loop_until(app, lambda: done)
    assert r.is_render_finished()


def test_a_renderer_dropped_while_rendering_stops_its_sequence(app, plugin_mask):
    r = PyLumo.BasicLumoRenderer()
    small_scene(r, plugin_mask, 64)
    gate = Gate()
    progress = gated_progress(gate)
    r.set_progress_callback(progress)
    r.render()
    assert gate.entered.wait(60)
    threading.Timer(0.0, gate.release.set).start()
    del r  # waits for the sequence, giving up the interpreter lock
    assert progress.GetAbort() == 1


def test_start_and_stop_once_per_process(plugin_mask):
    import subprocess
    import sys
    script = r'''
import sys
import PyLumo
assert PyLumo.init_lumo("a") is True and PyLumo.init_lumo("b") is True
m = PyLumo.AdvancedPluginManager()
assert m.load_library(sys.argv[1])
p = m.new_plugin("SettingsOutput", "out")
assert PyLumo.getLumoPlugin(None) is None
assert PyLumo.getLumoPlugin(p) is p
assert m.new_plugin("NoSuchType", "x") is None
url = m.generate_unique_url()
assert isinstance(url, str) and url.startswith("/___AutogeneratedDummyUrl"), url
PyLumo.done_lumo("a")
PyLumo.done_lumo("b")
print("ok")
'''
    run = subprocess.run([sys.executable, "-c", script, plugin_mask], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "ok"
