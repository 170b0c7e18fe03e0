"""The preview renderer: pixels straight into a Python collector, with its
progress callback's done and abort flags."""

import threading
import time

import PyLumo

LUtils = PyLumo.LUtils


class Collector(PyLumo.PreviewOutputCollector):
    def __init__(self, abort_after=None, progress=None):
        PyLumo.PreviewOutputCollector.__init__(self)
        self.pixels, self.rects, self.threads = {}, [], set()
        self.abort_after, self.progress = abort_after, progress
        self.lock = threading.Lock()

    def setPixel(self, x, y, c):
        with self.lock:
            self.pixels[(x, y)] = (c.r, c.g, c.b)
            self.threads.add(threading.get_ident())
            if self.abort_after is not None and len(self.pixels) >= self.abort_after:
                self.progress.SetAbort(1)

    def updateRect(self, x0, y0, x1, y1):
        with self.lock:
            self.rects.append((x0, y0, x1, y1))


class Raising(PyLumo.PreviewOutputCollector):
    def setPixel(self, x, y, c):
        raise RuntimeError("collector failure")


def preview_scene(renderer, mask, bg=(0.2, 0.4, 0.6), size=16):
    assert renderer.load_library(mask)
    out = renderer.new_plugin("SettingsOutput", "out")
    out.setParameter(LUtils.DefIntParam("img_width", size))
    out.setParameter(LUtils.DefIntParam("img_height", size))
    env = renderer.new_plugin("SettingsEnvironment", "env")
    env.setParameter(LUtils.DefColorParam("bg_color", LUtils.Color(*bg)))


def test_an_empty_scene_sets_every_pixel_to_the_background(app, plugin_mask):
    r = PyLumo.PreviewRenderer()
    preview_scene(r, plugin_mask)
    progress = PyLumo.PreviewRenderProgressCallback()
    regions = PyLumo.PreviewRegionDoneCallback()
    collector = Collector()
    assert progress.GetDone() == 1
    r.init(collector, regions, progress)
    assert progress.GetDone() == 0 and progress.GetAbort() == 0
    assert r.render() == 0
    assert progress.GetDone() == 1
    assert sorted(collector.pixels) == [(x, y) for x in range(16) for y in range(16)]
    for c in collector.pixels.values():
        assert all(abs(a - b) < 1e-6 for a, b in zip(c, (0.2, 0.4, 0.6))), c
    # Every finished rectangle was reported, and they cover the image.
    covered = {(x, y) for x0, y0, x1, y1 in collector.rects for x in range(x0, x1) for y in range(y0, y1)}
    assert covered == set(collector.pixels)
    assert threading.get_ident() not in collector.threads


def test_the_thread_that_waits_for_the_render_leaves_the_processors_to_it(app, plugin_mask):
    # The render's threads call the Python collector for each of 10,000
    # pixels; the caller of render() waits the while out asleep, using a small
    # share of a processor (a waiter that yielded used about all of one).
    r = PyLumo.PreviewRenderer()
    preview_scene(r, plugin_mask, size=100)
    progress = PyLumo.PreviewRenderProgressCallback()
    collector = Collector()
    r.init(collector, PyLumo.PreviewRegionDoneCallback(), progress)
    wall, cpu = time.monotonic(), time.thread_time()
    assert r.render() == 0
    wall, cpu = time.monotonic() - wall, time.thread_time() - cpu
    assert len(collector.pixels) == 100 * 100
    assert cpu < 0.25 * wall + 0.02, (cpu, wall)


def test_a_cancelled_preview_needs_init_again(app, plugin_mask):
    r = PyLumo.PreviewRenderer()
    preview_scene(r, plugin_mask)
    progress = PyLumo.PreviewRenderProgressCallback()
    regions = PyLumo.PreviewRegionDoneCallback()
    collector = Collector()
    r.init(collector, regions, progress)
    progress.SetAbort(1)  # the caller cancels
    r.render()
    assert progress.GetDone() == 1
    assert collector.pixels == {}
    # Nothing cleared the abort flag: another render stops at once too.
    r.render()
    assert collector.pixels == {} and progress.GetAbort() == 1
    # init clears it.
    r.init(collector, regions, progress)
    r.render()
    assert len(collector.pixels) == 256


def test_a_renderer_missing_its_objects_does_not_render(app, plugin_mask):
    r = PyLumo.PreviewRenderer()
    preview_scene(r, plugin_mask)
    collector = Collector()
    r.init(collector)
    assert r.render() == 0
    assert collector.pixels == {}


def test_a_raising_collector_is_reported_and_the_render_ends(app, plugin_mask, capfd):
    r = PyLumo.PreviewRenderer()
    preview_scene(r, plugin_mask)
    progress = PyLumo.PreviewRenderProgressCallback()
    r.init(Raising(), PyLumo.PreviewRegionDoneCallback(), progress)
    r.render()
    assert progress.GetDone() == 1
    assert "collector failure" in capfd.readouterr().err
