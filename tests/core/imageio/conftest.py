"""The drivers the suites share: loading the OpenImageIO codec costs a
process a third of a CPU-second, so each kind of driver is started once."""
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from image_driver import Driver  # noqa: E402


@pytest.fixture(scope="session")
def driver():
    d = Driver()
    yield d
    d.close()


@pytest.fixture(scope="session")
def damaged_driver():
    """A driver for damaged files, whose reads through the codec leave what
    the sanitizer tree's leak check must be able to suppress. A test may
    limit its address space: every later use reads small files."""
    d = Driver(damaged=True)
    yield d
    d.close()
