"""PyLumo's call sequences that used to end the interpreter: init_lumo
without a display, render() without a frame buffer or a scene, the
interpreter leaving while a render runs; and a parameter of the wrong type,
refused with a TypeError that names the plug-in, the parameter and both types.
Each sequence runs in an interpreter of its own, which must end normally."""

import os
import subprocess
import sys

import pytest

PROLOGUE = r'''
import os, sys
import PyLumo
LUtils = PyLumo.LUtils
MASK = os.path.join(os.environ["LUMO_PLUGIN_DIR"], "lumo_*.so")
def scene(r, out, size=8):
    assert r.load_library(MASK)
    o = r.new_plugin("SettingsOutput", "output")
    for p in (LUtils.DefIntParam("img_width", size), LUtils.DefIntParam("img_height", size),
              LUtils.DefStringParam("img_file", out)):
        assert o.setParameter(p) == 1
    return o
'''

CASES = [
    # name, environment changes (None removes), script, what it prints
    ("init without a display draws offscreen", {"DISPLAY": None, "QT_QPA_PLATFORM": None, "WAYLAND_DISPLAY": None},
     "print(PyLumo.init_lumo('t'))", "True"),
    ("init with an X display that does not answer", {"DISPLAY": ":93", "QT_QPA_PLATFORM": None,
                                                     "WAYLAND_DISPLAY": None},
     "print(PyLumo.init_lumo('t'))", "True"),
    ("init asking for xcb without a display raises", {"DISPLAY": None, "QT_QPA_PLATFORM": "xcb"},
     "try:\n    PyLumo.init_lumo('t')\nexcept RuntimeError as e:\n    print('raised', 'xcb' in str(e))\n"
     "os.environ['QT_QPA_PLATFORM'] = 'offscreen'\nprint(PyLumo.init_lumo('t'))", "raised True\nTrue"),
    ("render without a scene, then exit", {}, "PyLumo.init_lumo('t')\nr = PyLumo.BasicLumoRenderer()\nr.render()\n"
     "print('left')", "left"),
    ("two renders started, then exit", {}, "PyLumo.init_lumo('t')\nr = PyLumo.BasicLumoRenderer()\n"
     "s = PyLumo.BasicLumoRenderer()\nscene(s, sys.argv[1])\nr.render()\ns.render()\nprint('left')", "left"),
    ("render without init or frame buffer writes the image", {},
     "r = PyLumo.BasicLumoRenderer()\nscene(r, sys.argv[1], 12)\nr.render()\nr.wait_render()\n"
     "s = r.last_render()\nprint(s['width'], s['height'], s['written'], os.path.getsize(sys.argv[1]) > 0)",
     "12 12 True True"),
    ("done_lumo while a render runs, then exit", {}, "PyLumo.init_lumo('t')\nr = PyLumo.BasicLumoRenderer()\n"
     "scene(r, sys.argv[1], 64)\nr.render()\nPyLumo.done_lumo('t')\nprint('left')", "left"),
    ("a value of the wrong type", {},
     "r = PyLumo.BasicLumoRenderer()\nassert r.load_library(MASK)\ng = r.new_plugin('BRDFGlass', 'glass')\n"
     "try:\n    g.setParameter(LUtils.DefStringParam('ior', '1.5'))\nexcept TypeError as e:\n    print(e)\n"
     "print(g.setParameter(LUtils.DefRealParam('ior', 1.5)), g.setParameter(LUtils.DefRealParam('iorr', 1.5)))\n"
     "print(g.parameterTypeName('ior'), g.parameterTypeName('iorr'), 'ior' in g.parameterNames())",
     "BRDFGlass (instance 1), parameter ior: a value of type paramtype_string, where the parameter is of type "
     "paramtype_float\n1 0\nparamtype_float None True"),
]


@pytest.mark.parametrize("name,changes,script,expected", CASES, ids=[c[0] for c in CASES])
def test_call_sequence_ends_normally(tmp_path, name, changes, script, expected):
    env = dict(os.environ)
    for key, value in changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    out = tmp_path / "image.png"
    run = subprocess.run([sys.executable, "-c", PROLOGUE + script, str(out)], env=env, capture_output=True,
                         text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert "Traceback" not in run.stderr and "FATAL" not in run.stderr, run.stderr
    assert run.stdout.strip() == expected
