"""Builds the example scene through PyLumo and writes it with
export_plugman_as_xml: make_scene_xml.py PLUGIN_DIR OUT.xml

A sphere of radius 1 resting on a 12 x 12 plane, lit by one omni light from
the upper left, seen by a camera in front; 160 x 120 pixels on a blue-grey
background."""

import math
import sys

import PyLumo

LUtils = PyLumo.LUtils


def look_at(eye, target):
    f = [t - e for t, e in zip(target, eye)]
    n = math.sqrt(sum(c * c for c in f))
    f = [c / n for c in f]
    up = (0.0, 0.0, 1.0)
    right = [f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]]
    n = math.sqrt(sum(c * c for c in right))
    right = [c / n for c in right]
    camup = [right[1] * f[2] - right[2] * f[1], right[2] * f[0] - right[0] * f[2], right[0] * f[1] - right[1] * f[0]]
    m = LUtils.Matrix(LUtils.Vector(*right), LUtils.Vector(*camup), LUtils.Vector(-f[0], -f[1], -f[2]))
    return LUtils.Transform(m, LUtils.Vector(*eye))


def translate(x, y, z):
    return LUtils.Transform(LUtils.Matrix(1), LUtils.Vector(x, y, z))


def main(plugin_dir, out):
    PyLumo.init_lumo("make_scene_xml")
    r = PyLumo.BasicLumoRenderer()
    if not r.load_library(plugin_dir + "/lumo_*.so"):
        raise SystemExit("no plug-ins in %s" % plugin_dir)
    keep = []

    def plugin(type_name, name, **params):
        p = r.new_plugin(type_name, name)
        if p is None:
            raise SystemExit("plug-in type %s is not loaded" % type_name)
        for key, value in params.items():
            if isinstance(value, bool):
                param = LUtils.DefBoolParam(key, int(value))
            elif isinstance(value, int):
                param = LUtils.DefIntParam(key, value)
            elif isinstance(value, float):
                param = LUtils.DefRealParam(key, value)
            elif isinstance(value, str):
                param = LUtils.DefStringParam(key, value)
            elif isinstance(value, LUtils.Color):
                param = LUtils.DefColorParam(key, value)
            elif isinstance(value, LUtils.Transform):
                param = LUtils.DefTransformParam(key, value)
            elif isinstance(value, list):
                table = PyLumo.createListForType("plugin", len(value))
                for i, v in enumerate(value):
                    table[i] = v
                param = PyLumo.createListParam("plugin", key, table)
            else:
                param = LUtils.DefPluginParam(key, value)
            keep.append(param)
            if not p.setParameter(param):
                raise SystemExit("%s has no parameter %s" % (type_name, key))
        return p

    plugin("SettingsOutput", "output", img_width=160, img_height=120, img_file="", img_dir="")
    plugin("SettingsEnvironment", "environment", use_bg=True, bg_color=LUtils.Color(0.25, 0.35, 0.5))
    plugin("RenderView", "camera", transform=look_at((0.0, -7.0, 2.2), (0.0, 0.0, 0.7)), fov=0.75)
    light = plugin("LightOmni", "light", transform=translate(-4.0, -3.0, 5.0), color=LUtils.Color(1.0, 1.0, 1.0),
                   intensity=40.0, decay=2.0, shadows=True)
    grey = plugin("BRDFDiffuse", "grey", color=LUtils.Color(0.7, 0.7, 0.7))
    red = plugin("BRDFDiffuse", "red", color=LUtils.Color(0.8, 0.25, 0.2))
    floor = plugin("GeomPlane", "floor", a=12.0, b=12.0, subdivsX=1, subdivsY=1)
    ball = plugin("GeomSphere", "ball", radius=1.0, subdivs=48)
    plugin("Node", "floor_node", transform=translate(0.0, 0.0, 0.0), geometry=floor, material=grey,
           lights=[light])
    plugin("Node", "ball_node", transform=translate(0.0, 0.0, 1.0), geometry=ball, material=red, lights=[light])
    if not r.export_plugman_as_xml(out):
        raise SystemExit("cannot write %s" % out)
    r.clear()
    PyLumo.done_lumo("make_scene_xml")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
