"""A locale that differs from "C" only in its decimal comma, compiled with
localedef for a test; the tests fail, not skip, without localedef."""
import os
import shutil
import subprocess

import pytest

COMMA_LOCALE = """LC_NUMERIC
decimal_point "<U002C>"
thousands_sep "<U002E>"
grouping 3
END LC_NUMERIC
""" + "".join(f'{c}\ncopy "POSIX"\nEND {c}\n'
              for c in ("LC_CTYPE", "LC_COLLATE", "LC_MONETARY", "LC_TIME", "LC_MESSAGES"))


def comma_locale_env(folder):
    """The environment that puts a process under the comma locale compiled into folder."""
    if not shutil.which("localedef") or not os.path.isdir("/usr/share/i18n/locales"):
        pytest.fail("localedef and the locale sources (Debian package locales) are needed")
    source = folder / "comma.src"
    source.write_text(COMMA_LOCALE)
    # -c: the categories left out only draw warnings.
    subprocess.run(["localedef", "-c", "-i", str(source), "-f", "ANSI_X3.4-1968", str(folder / "comma")],
                   capture_output=True)
    assert (folder / "comma" / "LC_NUMERIC").exists()
    return dict(os.environ, LOCPATH=str(folder), LC_ALL="comma")
