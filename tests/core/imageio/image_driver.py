"""The image-file API's driver program (image_file_driver.cpp), run as a
process that answers one line per command."""
import os
import subprocess

DRIVER = os.environ["IMAGE_FILE_DRIVER"]
SANITIZED = os.environ.get("SANITIZED") == "ON"


class Driver:
    """The API's driver: one process answering one line per command."""

    def __init__(self, preexec=None, damaged=False):
        # As root the process keeps to the folders' permission bits.
        prefix = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search"] if os.geteuid() == 0 else []
        env = dict(os.environ)
        if damaged and SANITIZED:
            # The codec's leftovers on damaged files are suppressed by its
            # module, which only the slow unwinder finds on their stacks.
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":fast_unwind_on_malloc=0:malloc_context_size=30"
        self.proc = subprocess.Popen(prefix + [DRIVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     preexec_fn=preexec, env=env)

    def ask(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().rstrip("\n")
        assert answer, "the driver ended"
        return answer

    def close(self):
        self.proc.stdin.close()
        assert self.proc.wait(timeout=60) == 0
