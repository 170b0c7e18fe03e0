"""The sanitizer tree's reports of a leak, a heap overflow and a use after
free, from a program started on its own and from a command forked by the
probe server, and no report where the memory was released or is still held."""
import os
import pathlib
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from probe_server import serving  # noqa: E402

PROBE = os.environ.get("FAULT_PROBE")

# (command, size, what the report must say; None: the command ends cleanly)
CASES = [
    ("clean", 48, None),
    ("held", 48, None),
    ("leak", 1337, "Direct leak of 1337 byte(s)"),
    ("overflow", 48, "heap-buffer-overflow"),
    ("use-after-free", 48, "heap-use-after-free"),
]


def sanitized():
    done = subprocess.run([PROBE, "sanitized"], capture_output=True, check=True)
    return done.stdout.strip() == b"1"


pytestmark = pytest.mark.skipif(not PROBE or not sanitized(), reason="needs the sanitizer tree's fault probe")


@pytest.fixture(scope="module")
def server():
    yield from serving("FAULT_PROBE")


def check(returncode, stderr, report):
    text = stderr.decode(errors="replace")
    if report is None:
        assert returncode == 0, text
        assert "Sanitizer" not in text, text
    else:
        assert returncode != 0, text
        assert report in text, text


@pytest.mark.parametrize("command,size,report", CASES, ids=[c[0] for c in CASES])
def test_a_program_of_its_own(command, size, report):
    done = subprocess.run([PROBE, command, str(size)], capture_output=True, timeout=120)
    check(done.returncode, done.stderr, report)


@pytest.mark.parametrize("command,size,report", CASES, ids=[c[0] for c in CASES])
def test_a_forked_command(server, command, size, report):
    done = server.run([command, size])
    check(done.returncode, done.stderr, report)
