"""A distributed-render client: renders a scene XML from Python once per
output, on this machine alone ("local=PNG") or with the slaves of its
distributed.conf ("shared=PNG"), in the order given:

    dr_client_render.py SCENE PLUGIN_DIR local=A.png shared=B.png ...

The client runs on one processor, a machine slower than its slave, so that
the slave, which begins its image after the client, still finds buckets
left. The Qt loop runs while each render works; its finished callable ends
it."""

import os
import sys

# Before any library starts a thread, so that every thread inherits it.
os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})

from PyQt6.QtCore import QTimer  # noqa: E402
from PyQt6.QtWidgets import QApplication  # noqa: E402

import PyLumo  # noqa: E402
from Tormak import lumorender  # noqa: E402


def render(app, archive, out):
    """One render into out; False when it did not finish or wrote nothing."""
    archive.find("SettingsOutput").setParameter(PyLumo.LUtils.DefStringParam("img_file", out))
    renderer = archive.lumo_renderer
    renderer.set_render_finished_callback(app.quit)
    # A render that never ends fails the run instead of holding it.
    limit = QTimer()
    limit.setSingleShot(True)
    limit.timeout.connect(app.quit)
    limit.start(240000)
    renderer.render()
    app.exec()
    limit.stop()
    return renderer.is_render_finished() and os.path.exists(out)


def main(argv):
    scene, plugin_dir = argv[1:3]
    app = QApplication.instance() or QApplication(argv[:1])
    PyLumo.init_lumo("dr_client_render")
    archive = lumorender.LumoArchiveRenderer.getInstance()
    archive.initRenderer(os.path.join(plugin_dir, "lumo_*.so"))
    archive.lumo_renderer.setup_vfb(0)
    ok = True
    client = False
    for output in argv[3:]:
        kind, out = output.split("=", 1)
        # The renderer empties its plug-ins after each render.
        archive.setupDRRenderFromArchive(scene)
        if kind == "shared" and not client:
            archive.lumo_renderer.setup_dr_client()
            client = True
        if not render(app, archive, out):
            sys.stderr.write("no image written to %s\n" % out)
            ok = False
    PyLumo.done_lumo("dr_client_render")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
