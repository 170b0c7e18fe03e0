"""Renders a scene XML file to a PNG from Python: render_scene.py SCENE OUT [PLUGIN_DIR]
(build/bin/lumo-render is the command that does this for users.)

The Qt application runs its loop while the renderer works; the render's
finished callable ends it. The plug-in folder defaults to the build tree's
plugins/ beside the PyLumo module's lib/python/."""

import os
import sys

from PyQt6.QtWidgets import QApplication

import PyLumo
from Tormak import lumorender


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: render_scene.py SCENE OUT [PLUGIN_DIR]\n")
        return 2
    scene, out = argv[1], os.path.abspath(argv[2])
    plugin_dir = argv[3] if len(argv) > 3 else os.path.join(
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
        sys.stderr.write("the scene has no SettingsOutput\n")
        return 1
    output.setParameter(PyLumo.LUtils.DefStringParam("img_file", out))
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
