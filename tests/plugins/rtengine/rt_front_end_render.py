"""Renders a scene XML through the Python front end:

    rt_front_end_render.py SCENE PLUGIN_DIR OUT [--engine] [--vfb] [--shots PREFIX]

--engine stops the render as a user does (cancel_render) once the real-time
engine has shown its first whole pass: its run ("Running RTEngine") reports
the image stage's progress at its total when every pixel holds a sample.
Without it the render (a bucket render) ends by itself. --vfb shows the
frame buffer's window before the render; --shots saves screenshots of the
process's windows on the X display: the engine's "RTWindow" just before the
stop, a few of its refreshes after the first whole pass (PREFIX-rt.png), and
the frame buffer's once the render has finished (PREFIX-vfb.png). Messages
go to standard error. Prints "finished" when the renderer reported the
render finished.
"""

import os
import subprocess
import sys

from PyQt6.QtCore import QObject, QTimer, pyqtSignal
from PyQt6.QtWidgets import QApplication

import PyLumo
from Tormak import lumorender

# A render that hangs fails the run instead of holding it.
LIMIT_MS = 120000
# The engine's window repaints every refresh (100 ms): the screenshot waits
# for a few of them after the first whole pass.
WINDOW_SETTLE_MS = 500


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


class FirstPass(QObject):
    """Emitted on the thread that reports, received on the Qt thread."""
    shown = pyqtSignal()


class EngineProgress(PyLumo.BufferedUIProgressCallback):
    """The render's messages to standard error; the first report of the
    progress at its total once the engine's run has begun emits
    first_pass.shown (earlier stages, such as the geometry's, count to their
    own totals before it)."""

    def __init__(self, first_pass):
        PyLumo.BufferedUIProgressCallback.__init__(self)
        self.first_pass = first_pass
        self.running = False
        self.told = False
        self.total = 0

    def WriteLine(self, text):
        sys.stderr.write(text if text.endswith("\n") else text + "\n")
        if text.startswith("Running RTEngine"):
            self.running = True

    def OnProgressTotalChanged(self, total):
        self.total = total

    def OnProgressUpdate(self, progress):
        if self.running and not self.told and self.total > 0 and progress == self.total:
            self.told = True
            self.first_pass.shown.emit()


def main(argv):
    scene, plugin_dir, out = argv[1:4]
    options = argv[4:]
    shots = options[options.index("--shots") + 1] if "--shots" in options else None
    app = QApplication.instance() or QApplication(argv[:1])
    PyLumo.init_lumo("rt_front_end_render")
    archive = lumorender.LumoArchiveRenderer.getInstance()
    archive.initRenderer(os.path.join(plugin_dir, "lumo_*.so"))
    renderer = archive.lumo_renderer
    first_pass = FirstPass()
    progress = EngineProgress(first_pass)
    renderer.set_progress_callback(progress)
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

    if "--engine" in options:
        first_pass.shown.connect(lambda: QTimer.singleShot(WINDOW_SETTLE_MS, stop) if shots else stop())
    QTimer.singleShot(LIMIT_MS, app.quit)
    renderer.render()
    app.exec()
    if renderer.is_render_finished():
        print("finished")
    PyLumo.done_lumo("rt_front_end_render")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
