"""The sanitizer tree's reports of a leak, a heap overflow and a use after
free, from a program started on its own, from a command forked by the probe
server and from a command run in the server itself, and no report where the
memory was released or is still held; and, in every tree, that a command run
in the server has streams of its own and answers as a forked one. The leaking
command leaves the block's address in its dead stack frame and in the
registers, where the leak check at exit would take it for a reference unless
the program clears them (tests/support/dead_frames.h)."""
import os
import pathlib
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from probe_server import ProbeServer, serving  # noqa: E402

PROBE = os.environ.get("FAULT_PROBE")
# The checks read a report's kind and size, not its frames: unsymbolised, the
# faulting processes take a third of the CPU time they took (this suite's
# servers and programs inherit the variable).
os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":symbolize=0"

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


pytestmark = pytest.mark.skipif(not PROBE, reason="needs FAULT_PROBE")
needs_sanitizers = pytest.mark.skipif(not PROBE or not sanitized(), reason="needs the sanitizer tree's fault probe")


@pytest.fixture(scope="module")
def server():
    yield from serving("FAULT_PROBE")


def check(returncode, stderr, report):
    text = stderr.decode(errors="replace") if isinstance(stderr, bytes) else stderr
    if report is None:
        assert returncode == 0, text
        assert "Sanitizer" not in text, text
    else:
        assert returncode != 0, text
        assert report in text, text


@needs_sanitizers
@pytest.mark.parametrize("command,size,report", CASES, ids=[c[0] for c in CASES])
def test_a_program_of_its_own(command, size, report):
    done = subprocess.run([PROBE, command, str(size)], capture_output=True, timeout=120)
    check(done.returncode, done.stderr, report)


@needs_sanitizers
@pytest.mark.parametrize("command,size,report", CASES, ids=[c[0] for c in CASES])
def test_a_forked_command(server, command, size, report):
    done = server.run([command, size])
    check(done.returncode, done.stderr, report)


@needs_sanitizers
@pytest.mark.parametrize("command,size,report", CASES, ids=[c[0] for c in CASES])
def test_a_command_in_the_server(server, command, size, report):
    if report is None:
        # The module's server, whose clean end the fixture checks.
        done = server.run([command, size, "here"])
        check(done.returncode, done.stderr, None)
        return
    # A fault ends the server at once, which the run reports; a leak is
    # found by the server's own leak check at its exit.
    own = ProbeServer(PROBE)
    try:
        done = own.run([command, size, "here"])
    except RuntimeError as ended:
        check(1, str(ended), report)
        return
    status, errors = own.close()
    check(done.returncode or status, done.stderr.decode(errors="replace") + errors, report)


def test_a_command_in_the_server_has_streams_of_its_own(server):
    # Each command reads only its first line: what it leaves unread is not
    # the next command's, and what it writes goes out with its own reply.
    replies = []
    for n in range(3):
        done = server.run(["echo", 40 + n, "here"], input=b"line %d\nunread\n" % n)
        replies.append((done.returncode, done.stdout, done.stderr))
    parent = str(os.getpid()).encode()
    assert replies == [(40 + n, parent + b"\n6 line %d\n" % n, b"error") for n in range(3)]
    forked = server.run(["echo", 40], input=b"line 0\nunread\n")
    assert (forked.returncode, forked.stderr) == (40, b"error")
    assert forked.stdout.split(b"\n", 1)[1] == b"6 line 0\n" and not forked.stdout.startswith(parent + b"\n")


def test_a_command_in_the_server_that_hangs_ends_it_at_its_timeout():
    with pytest.raises(RuntimeError, match="status -14"):
        ProbeServer(PROBE).run(["hang", 0, "here"], timeout=1)


def test_a_command_in_the_server_that_changes_the_shared_state_ends_it():
    own = ProbeServer(PROBE)
    assert own.run(["echo", 0, "here"], input=b"x\n").returncode == 0
    with pytest.raises(RuntimeError, match="status 5, probe server: the command change 0 here changed the state"):
        own.run(["change", 0, "here"])


@pytest.mark.parametrize("where", [["here"], []], ids=["in the server", "forked"])
def test_the_servers_address_space_limit_is_every_commands(where):
    if sanitized():
        pytest.skip("the sanitizers' shadow memory needs an unlimited address space")
    limited = ProbeServer(PROBE, limit_as=1 << 30)
    free = ProbeServer(PROBE)
    try:
        assert limited.run(["allocate", 2 << 30, *where]).stdout == b"0\n"
        assert free.run(["allocate", 2 << 30, *where]).stdout == b"1\n"
    finally:
        assert limited.close()[0] == 0 and free.close()[0] == 0


@pytest.mark.parametrize("request_", [{"env": {"NAME": "value"}}, {"limit_as": 1 << 47}, {"limit_fsize": 1 << 20}],
                         ids=["environment", "address-space", "file-size"])
def test_a_request_with_a_limit_or_an_environment_gets_a_child(server, request_):
    done = server.run(["echo", 0, "here"], input=b"x\n", **request_)
    assert done.returncode == 0 and done.stdout.split(b"\n")[0] != str(os.getpid()).encode(), done
