# Shared helpers of the scene model Python tests: the probe program and its runs.
import os
import subprocess

import pytest


@pytest.fixture
def probe():
    path = os.environ.get("SCENEMODEL_PROBE")
    if not path:
        pytest.skip("SCENEMODEL_PROBE is not set")

    def run(*args, stdin="", check=True, preexec_fn=None):
        done = subprocess.run([path, *args], input=stdin.encode("utf-8"), capture_output=True,
                              preexec_fn=preexec_fn, timeout=120)
        if check:
            assert done.returncode == 0, done.stderr.decode(errors="replace")
        return done

    return run


def sanitized():
    return os.environ.get("LUMO_SANITIZE", "0") in ("1", "ON", "TRUE")
