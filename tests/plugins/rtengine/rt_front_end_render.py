"""Renders a scene XML through the Python front end and stops the render as
a user does (cancel_render) once it has run for a while:

    rt_front_end_render.py SCENE PLUGIN_DIR OUT RUN_S [--vfb] [--shots PREFIX]

--vfb shows the frame buffer's window before the render; --shots saves
screenshots of the process's windows on the X display: the real-time
engine's "RTWindow" just before the stop (PREFIX-rt.png) and the frame
buffer's once the render has finished (PREFIX-vfb.png). A render that ends by
itself ends the run too. Prints "finished" when the renderer reported the
render finished.
"""

import os
import subprocess
import sys

from PyQt6.QtCore import QTimer
from PyQt6.QtWidgets import QApplication

import PyLumo
from Tormak import lumorender

def window_id(name):
    run = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], capture_output=True,
                         text=True)
    ids = run.stdout.split()
    return int(ids[-1]) if ids else None


def screenshot(app, name, path):
    wid = window_id(name)
    if wid is None:
        sys.stderr.write("no window named %s\n" % name)
    elif not app.primaryScreen().grabWindow(wid).save(path):
        sys.stderr.write("cannot save the screenshot of %s\n" % name)


def main(argv):
    scene, plugin_dir, out, run_s = argv[1:5]
    options = argv[5:]
    shots = options[options.index("--shots") + 1] if "--shots" in options else None
    app = QApplication.instance() or QApplication(argv[:1])
    PyLumo.init_lumo("rt_front_end_render")
    archive = lumorender.LumoArchiveRenderer.getInstance()
    archive.initRenderer(os.path.join(plugin_dir, "lumo_*.so"))
    renderer = archive.lumo_renderer
    renderer.setup_vfb(0)
    archive.setupDRRenderFromArchive(scene)
    archive.find("SettingsOutput").setParameter(PyLumo.LUtils.DefStringParam("img_file", out))
    if "--vfb" in options:
        renderer.show_vfb(True)

    def finished():
        if shots:
            # The window repaints the image it got at the end first.
            QTimer.singleShot(700, lambda: (screenshot(app, "Lumo frame buffer", shots + "-vfb.png"), app.quit()))
        else:
            app.quit()

    renderer.set_render_finished_callback(finished)

    def stop():
        if shots:
            screenshot(app, "RTWindow", shots + "-rt.png")
        renderer.cancel_render()

    QTimer.singleShot(int(float(run_s) * 1000), stop)
    # A render that hangs fails the run instead of holding it.
    QTimer.singleShot(int(float(run_s) * 1000) + 120000, app.quit)
    renderer.render()
    app.exec()
    if renderer.is_render_finished():
        print("finished")
    PyLumo.done_lumo("rt_front_end_render")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
