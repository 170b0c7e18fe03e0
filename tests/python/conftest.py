"""Shared fixtures: one Qt application and a started core for the process."""

import os
import threading

import pytest


@pytest.fixture(scope="session")
def app():
    from PyQt6.QtWidgets import QApplication
    import PyLumo
    application = QApplication.instance() or QApplication(["pylumo-tests"])
    assert PyLumo.init_lumo("tests") is True
    assert PyLumo.init_lumo("again") is True
    yield application


@pytest.fixture
def plugin_mask():
    return os.path.join(os.environ["LUMO_PLUGIN_DIR"], "lumo_*.so")


def run_loop_until(app, predicate, limit_ms=120000):
    """Runs the Qt loop until predicate() holds, checked after each pass; a
    pass waits for the next event, and a timer's tick every 10 ms is one, so
    the loop sleeps between events instead of spinning. The limit only keeps
    a broken render from hanging the suite."""
    from PyQt6.QtCore import QElapsedTimer, QEventLoop, QTimer
    timer = QElapsedTimer()
    timer.start()
    tick = QTimer()
    tick.start(10)
    try:
        while not predicate():
            app.processEvents(QEventLoop.ProcessEventsFlag.AllEvents | QEventLoop.ProcessEventsFlag.WaitForMoreEvents)
            if timer.elapsed() > limit_ms:
                return False
        return True
    finally:
        tick.stop()


class Gate(object):
    """A callable that holds its first caller until released."""

    def __init__(self):
        self.entered = threading.Event()
        self.release = threading.Event()
        self.calls = 0

    def __call__(self, *args):
        self.calls += 1
        if not self.entered.is_set():
            self.entered.set()
            self.release.wait()
