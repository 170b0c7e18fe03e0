"""Renders a scene XML file to a PNG from Python through PyLumo
(build/bin/lumo-render is the command that does this for users):

    render_scene.py SCENE OUT [PLUGIN_DIR] [--width W --height H]

The Qt application runs its loop while the renderer works; the render's
finished callable ends it. The plug-in folder defaults to the build tree's
plugins/ beside the PyLumo module's lib/python/; --width and --height render
at another size than the scene's SettingsOutput gives."""

import argparse
import os
import sys

from PyQt6.QtWidgets import QApplication

import PyLumo
from Tormak import lumorender


def main(argv):
    parser = argparse.ArgumentParser(prog="render_scene.py")
    parser.add_argument("scene")
    parser.add_argument("out")
    parser.add_argument("plugin_dir", nargs="?")
    parser.add_argument("--width", type=int)
    parser.add_argument("--height", type=int)
    args = parser.parse_args(argv[1:])
    scene, out = args.scene, os.path.abspath(args.out)
    plugin_dir = args.plugin_dir or os.path.join(
        os.path.dirname(os.path.abspath(PyLumo.__file__)), "..", "..", "plugins")
    app = QApplication.instance() or QApplication(argv[:1])
    PyLumo.init_lumo("render_scene")
    archive = lumorender.LumoArchiveRenderer.getInstance()
    archive.initRenderer(os.path.join(plugin_dir, "lumo_*.so"))
    renderer = archive.lumo_renderer
    renderer.setup_vfb(0)
    # Mistakes in the scene are written to standard error as they are found
    # (FILE:LINE: ...); the scene renders from what could be read.
    archive.setupDRRenderFromArchive(scene)
    output = archive.find("SettingsOutput")
    if output is None:
        sys.stderr.write("%s: the scene has no SettingsOutput\n" % scene)
        return 1
    output.setParameter(PyLumo.LUtils.DefStringParam("img_file", out))
    for name, value in (("img_width", args.width), ("img_height", args.height)):
        if value is not None:
            output.setParameter(PyLumo.LUtils.DefIntParam(name, value))
    finished = []

    def on_finished():
        finished.append(True)
        app.quit()

    renderer.set_render_finished_callback(on_finished)
    if os.path.exists(out):
        os.remove(out)
    renderer.render()
    app.exec()
    PyLumo.done_lumo("render_scene")
    if not finished or not os.path.exists(out):
        sys.stderr.write("no image written to %s\n" % out)
        return 1
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
