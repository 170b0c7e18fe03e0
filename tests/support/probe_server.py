"""Python's side of tests/support/probe_server.h: a probe program started once
with --serve runs each command in a child of its own, forked from the
untouched program, and answers as subprocess.run would have.

    server = ProbeServer(path)          # or ProbeServer(path, env={...}): the server's environment
    server = ProbeServer(path, limit_as=1 << 30)    # the server, and so every command, under that limit
    done = server.run(["read", "3"], input=b"...", timeout=120, limit_as=1 << 30,
                      limit_fsize=2000, env={"NAME": "value", "GONE": None})
    done.returncode, done.stdout, done.stderr     # bytes, as from subprocess.run
    server.close()      # the server's own exit status and stderr; 0 when all went well
"""
import os
import resource
import subprocess
import tempfile


class ProbeServer:
    def __init__(self, path, env=None, limit_as=0):
        self.path = path
        self.env = env
        self.limit_as = limit_as
        self.process = None
        self.errors = None

    def _start(self):
        # The server writes nothing of its own but what the sanitizers may
        # say at its exit; a file holds that without a reader.
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen([self.path, "--serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.errors, env=self.env)
        # Set before the first request: a limit the server has is every
        # command's, and a command needs no child of its own for it.
        if self.limit_as:
            resource.prlimit(self.process.pid, resource.RLIMIT_AS, (self.limit_as, self.limit_as))

    def run(self, args, input=b"", timeout=120, limit_as=0, limit_fsize=0, env=None):
        """One command: its arguments (str() of each), stdin bytes, the seconds
        after which it is killed, an address-space limit and a file-size
        limit (0: none; writes past the file size fail) and the variables
        the command's environment changes from the server's (a value of
        None removes the variable)."""
        if self.process is None:
            self._start()
        args = [str(a).encode() for a in args]
        entries = [(k if v is None else "%s=%s" % (k, v)).encode() for k, v in (env or {}).items()]
        header = " ".join(str(n) for n in [len(args), *map(len, args), len(input), int(timeout), int(limit_as),
                                           int(limit_fsize), len(entries), *map(len, entries)])
        self.process.stdin.write(header.encode() + b"\n" + b"".join(args) + input + b"".join(entries))
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("probe server %s ended: status %s, %s" % (self.path, *self.close()))
        status, out_length, err_length = map(int, line.split())
        out = self.process.stdout.read(out_length)
        err = self.process.stdout.read(err_length)
        return subprocess.CompletedProcess([self.path, *args], status, out, err)

    def close(self):
        """Ends the server: its exit status and what it wrote to stderr
        (None and "" when it never started)."""
        if self.process is None:
            return None, ""
        self.process.stdin.close()
        status = self.process.wait(timeout=120)
        self.process.stdout.close()
        self.process = None
        self.errors.seek(0)
        text = self.errors.read().decode(errors="replace")
        self.errors.close()
        return status, text


def serving(variable, env=None, limit_as=0):
    """The body of a module-scoped pytest fixture: yields the server of the
    probe program the environment variable names, and after the module's
    tests checks that the server itself ended cleanly (its leak check, in the
    sanitizer tree). Without the variable the tests are skipped; env is the
    server's environment, by default this process's, and limit_as an
    address-space limit of the server and every command (0: none)."""
    import pytest

    path = os.environ.get(variable)
    if not path:
        pytest.skip("%s is not set" % variable)
    server = ProbeServer(path, env, limit_as)
    yield server
    status, errors = server.close()
    assert status in (None, 0), errors
