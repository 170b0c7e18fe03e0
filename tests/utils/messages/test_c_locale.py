"""The utility library formats numbers in the "C" locale whatever the process
locale is: checked under a decimal-comma locale compiled for the test."""
import os
import pathlib
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from comma_locale import comma_locale_env  # noqa: E402

DRIVER = os.environ["LUMO_LOCALE_DRIVER"]


@pytest.fixture
def comma_locale(tmp_path):
    return comma_locale_env(tmp_path)


def test_formatters_ignore_the_process_locale(comma_locale):
    out = subprocess.run([DRIVER], env=comma_locale, check=True, capture_output=True, text=True).stdout
    lines = [line.split(" ", 1) for line in out.splitlines()]
    assert lines[0] == ["libc", "1,50"]  # the locale is in effect
    assert lines[-1] == ["libc", "1,50"]
    for name, text in lines[1:-1]:
        assert text == "1.50", name
    assert [name for name, _ in lines[1:-1]] == ["safeSnprintf", "debugPrintf", "msgInfo", "ErrorCode"]
