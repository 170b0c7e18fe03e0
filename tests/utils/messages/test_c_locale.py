"""The utility library formats numbers in the "C" locale whatever the process
locale is: checked under a decimal-comma locale compiled for the test."""
import os
import shutil
import subprocess

import pytest

DRIVER = os.environ["LUMO_LOCALE_DRIVER"]


# A locale that differs from "C" only in its decimal comma.
COMMA_LOCALE = """LC_NUMERIC
decimal_point "<U002C>"
thousands_sep "<U002E>"
grouping 3
END LC_NUMERIC
""" + "".join(f'{c}\ncopy "POSIX"\nEND {c}\n'
              for c in ("LC_CTYPE", "LC_COLLATE", "LC_MONETARY", "LC_TIME", "LC_MESSAGES"))


@pytest.fixture
def comma_locale(tmp_path):
    if not shutil.which("localedef") or not os.path.isdir("/usr/share/i18n/locales"):
        pytest.fail("localedef and the locale sources (Debian package locales) are needed")
    source = tmp_path / "comma.src"
    source.write_text(COMMA_LOCALE)
    # -c: the categories left out only draw warnings.
    subprocess.run(["localedef", "-c", "-i", str(source), "-f", "ANSI_X3.4-1968", str(tmp_path / "comma")],
                   capture_output=True)
    assert (tmp_path / "comma" / "LC_NUMERIC").exists()
    return dict(os.environ, LOCPATH=str(tmp_path), LC_ALL="comma")


def test_formatters_ignore_the_process_locale(comma_locale):
    out = subprocess.run([DRIVER], env=comma_locale, check=True, capture_output=True, text=True).stdout
    lines = [line.split(" ", 1) for line in out.splitlines()]
    assert lines[0] == ["libc", "1,50"]  # the locale is in effect
    assert lines[-1] == ["libc", "1,50"]
    for name, text in lines[1:-1]:
        assert text == "1.50", name
    assert [name for name, _ in lines[1:-1]] == ["safeSnprintf", "debugPrintf", "msgInfo", "ErrorCode"]
