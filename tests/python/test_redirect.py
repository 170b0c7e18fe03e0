"""Finished regions redirected into a widget of this process: the widget
shows the render's colours converted x 256 and clamped."""

import PyLumo
from conftest import run_loop_until

LUtils = PyLumo.LUtils


def test_a_redirect_shows_the_converted_pixels(app, plugin_mask):
    from PyQt6.QtWidgets import QWidget
    widget = QWidget()
    widget.resize(16, 16)
    widget.show()
    r = PyLumo.BasicLumoRenderer()
    r.setup_vfb(0)
    r.redirect_to_hdc(int(widget.winId()))
    assert r.load_library(plugin_mask)
    out = r.new_plugin("SettingsOutput", "out")
    out.setParameter(LUtils.DefIntParam("img_width", 16))
    out.setParameter(LUtils.DefIntParam("img_height", 16))
    env = r.new_plugin("SettingsEnvironment", "env")
    # x 256 and floored: (76.8, 128, 256) gives (76, 128, 255); rounding
    # x 255 would give 77 for the first.
    env.setParameter(LUtils.DefColorParam("bg_color", LUtils.Color(0.3, 0.5, 1.0)))
    done = []
    r.set_render_finished_callback(lambda: done.append(1))
    r.render()
    assert run_loop_until(app, lambda: done)
    app.processEvents()
    image = widget.grab().toImage()
    colours = {image.pixelColor(x, y).getRgb()[:3] for x in range(16) for y in range(16)}
    assert colours == {(76, 128, 255)}
    r.stop_redirect()
    widget.close()


def test_an_unknown_window_id_only_forwards(app, plugin_mask):
    r = PyLumo.BasicLumoRenderer()
    r.setup_vfb(0)
    r.redirect_to_hdc(123456789)
    assert r.load_library(plugin_mask)
    out = r.new_plugin("SettingsOutput", "out")
    out.setParameter(LUtils.DefIntParam("img_width", 8))
    out.setParameter(LUtils.DefIntParam("img_height", 8))
    done = []
    r.set_render_finished_callback(lambda: done.append(1))
    r.render()
    assert run_loop_until(app, lambda: done)
