"""Hostile frames under a 1 GiB address-space limit: a declared length of
2^31 must be refused from its header, never allocated."""
import os
import resource
import subprocess

import pytest

TEST = os.environ["TRANSPORT_TEST"]
LIMIT = 1 << 30


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


@pytest.mark.skipif(os.environ.get("SANITIZED") == "ON", reason="sanitizer shadow memory needs a large address space")
def test_hostile_frames_pass_in_one_gib():
    r = subprocess.run([TEST, "--gtest_filter=Transport.HostileFramesCloseOnlyTheirConnection"],
                       preexec_fn=limit_address_space, capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr
    assert "[  PASSED  ] 1 test" in r.stdout
