"""Test fixture: Tormak.lumorender for a render slave under test. It is the
stand-in's LumoArchiveRenderer (copied beside it as standin_lumorender)
recording what the slave asks of it into the folder named by the slave's
first argument, one line per event in "events":

    import <repr of sys.path>
    initRenderer <mask>
    setup <n> <xml path> <job folder mode> <job folder's parent>
    cleanup

and a copy of the n-th scene XML as "received-<n>.xml". The folder's file
"mode" may ask for a misbehaving package: "init-false" (initRenderer answers
False), "no-renderer" (lumo_renderer is no renderer), "mark-later" (every
scene after the first gets a magenta background and a green light on this
slave only, so that the buckets it renders show in the client's image),
"hold-setup" (setupDRRenderFromArchive says "holding the job" on standard
output and waits until the folder's FIFO "release" is opened for writing)."""

import os
import shutil
import stat
import sys

from Tormak import kelutils
from Tormak.standin_lumorender import LUtils
from Tormak.standin_lumorender import LumoArchiveRenderer as StandinRenderer

RECORD = sys.argv[1]


def _mode():
    try:
        with open(os.path.join(RECORD, "mode")) as f:
            return f.read().strip()
    except OSError:
        return ""


def _log(*words):
    with open(os.path.join(RECORD, "events"), "a") as f:
        f.write(" ".join(str(w) for w in words) + "\n")


_log("import", repr(sys.path))


class LumoArchiveRenderer(StandinRenderer):
    _instance = None
    setups = 0

    def initRenderer(self, plugin_mask):
        _log("initRenderer", plugin_mask)
        result = StandinRenderer.initRenderer(self, plugin_mask)
        if _mode() == "no-renderer":
            self.lumo_renderer = 42
        return False if _mode() == "init-false" else result

    def setupDRRenderFromArchive(self, xml_path):
        LumoArchiveRenderer.setups += 1
        n = LumoArchiveRenderer.setups
        folder = os.path.dirname(xml_path)
        shutil.copyfile(xml_path, os.path.join(RECORD, "received-%d.xml" % n))
        _log("setup", n, xml_path, oct(stat.S_IMODE(os.stat(folder).st_mode)),
             os.path.dirname(folder) == kelutils.getTempDir())
        if _mode() == "hold-setup":
            sys.stdout.write("holding the job\n")
            sys.stdout.flush()
            with open(os.path.join(RECORD, "release")) as release:
                release.read()
        result = StandinRenderer.setupDRRenderFromArchive(self, xml_path)
        if n >= 2 and _mode() == "mark-later":
            self.find("SettingsEnvironment").setParameter(LUtils.DefColorParam("bg_color", LUtils.Color(1.0, 0.0, 1.0)))
            self.find("LightOmni").setParameter(LUtils.DefColorParam("color", LUtils.Color(0.0, 1.0, 0.0)))
        return result

    def cleanup(self):
        _log("cleanup")
        return StandinRenderer.cleanup(self)
