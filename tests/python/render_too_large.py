"""Renders a 100000 x 100000 image through PyLumo and prints the render's
message lines and "finished" when the finished callable came; the memory-limit
test runs it under an address-space limit.
    render_too_large.py PLUGIN_DIR"""

import os
import sys

from PyQt6.QtCore import QElapsedTimer, QEventLoop
from PyQt6.QtWidgets import QApplication

import PyLumo


def main():
    app = QApplication(["render-too-large"])
    assert PyLumo.init_lumo("memory limit") is True
    r = PyLumo.BasicLumoRenderer()
    r.setup_vfb(0)
    assert r.load_library(os.path.join(sys.argv[1], "lumo_*.so"))
    out = r.new_plugin("SettingsOutput", "output")
    keep = [PyLumo.LUtils.DefIntParam("img_width", 100000), PyLumo.LUtils.DefIntParam("img_height", 100000)]
    for p in keep:
        assert out.setParameter(p) == 1
    lines = []
    progress = PyLumo.PyQtProgressCallback()
    progress.SetCallbackFunctions(lines.append, lambda *a: None, lambda *a: None)
    r.set_progress_callback(progress)
    done = []
    r.set_render_finished_callback(lambda: done.append(1))
    r.render()
    timer = QElapsedTimer()
    timer.start()
    while not done and timer.elapsed() < 60000:
        app.processEvents(QEventLoop.ProcessEventsFlag.AllEvents, 50)
    for line in lines:
        print("line " + line.rstrip("\n"))
    print("finished" if done else "never finished", flush=True)


if __name__ == "__main__":
    main()
