"""The kit reads a shader's decimals the same under a decimal-comma C
library locale (compiled for the test) as under "C", and leaves the
process's locale as it found it."""
import os
import pathlib
import struct
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from comma_locale import comma_locale_env  # noqa: E402

DRIVER = os.environ["LUMO_DTE_LOCALE_DRIVER"]
COMPONENTS = os.environ["LUMO_DTE_COMPONENTS"]

SHADER = """dsts 1
kind shader
tweak gloss 1 0.375
channel 0 constant(0.5, 1.25, 2.5e-1)
channel 3 mix(0.1, 0.7, 0.5)
channel 9 tweak(gloss)
channel 16 1.333
"""

# Each channel's three values, as Python computes them in single precision.
f32 = lambda x: struct.unpack("<f", struct.pack("<f", x))[0]  # noqa: E731
EXPECTED = {
    "0": (0.5, 1.25, 0.25),
    "3": (f32(f32(0.1) + f32(f32(0.7) - f32(0.1)) * 0.5),) * 3,
    "9": (0.375,) * 3,
    "16": (f32(1.333),) * 3,
}


def bits(value):
    return "%08x" % struct.unpack("<I", struct.pack("<f", value))[0]


def run(env, shader):
    out = subprocess.run([DRIVER, COMPONENTS, str(shader), *EXPECTED], env=env, check=True,
                         capture_output=True, text=True).stdout
    return [line.split(" ") for line in out.splitlines()]


@pytest.fixture
def shader(tmp_path):
    path = tmp_path / "decimals.dsts"
    path.write_text(SHADER)
    return path


def test_decimals_read_alike_under_a_comma_locale(tmp_path, shader):
    plain = run(dict(os.environ, LC_ALL="C"), shader)
    comma = run(comma_locale_env(tmp_path), shader)
    assert plain[0] == ["libc", "1.50"]
    assert comma[0] == ["libc", "1,50"]  # the comma locale is in effect
    assert comma[1] == ["numeric", "comma", "comma"]  # and left in place
    assert plain[2:] == comma[2:]
    assert comma[2] == ["status", "4"]
    for line in comma[3:]:
        assert line[2:] == [bits(v) for v in EXPECTED[line[1]]], line[1]
