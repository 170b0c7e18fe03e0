"""Every plug-in library of the build exports getLibDesc and nothing else,
except KelSequenceDataEnvironment::computeEnvironment where it was built to."""
import functools
import os
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from nm_symbols import symbols  # noqa: E402

ENVIRONMENT_SYMBOL = "TmkLumoCore::KelSequenceDataEnvironment::computeEnvironment"


def plugin_libraries():
    with open(os.environ["LUMO_PLUGIN_LIST"], encoding="utf-8") as f:
        rows = [line.split(" ", 1) for line in f.read().splitlines() if line]
    return [(kind, path) for kind, path in rows]


@functools.lru_cache(maxsize=None)
def defined_dynamic_symbols():
    """The defined dynamic symbols of every plug-in library, read by one nm run."""
    return symbols([path for _, path in plugin_libraries()], "-D", "--defined-only")


def exported(path):
    return [name for _, name in defined_dynamic_symbols()[path]]


def test_the_build_has_plugin_libraries():
    libs = plugin_libraries()
    assert any(os.path.basename(p) == "lumo_FixtureOne.so" for _, p in libs)
    assert ("environment", next(p for _, p in libs if p.endswith("lumo_FixtureEnvironment.so"))) in libs
    for _, path in libs:
        assert os.path.basename(path).startswith("lumo_") and path.endswith(".so")


@pytest.mark.parametrize("kind,path", plugin_libraries(),
                         ids=lambda v: os.path.basename(v) if "/" in v else v)
def test_exports_are_only_the_contract(kind, path):
    names = exported(path)
    assert "getLibDesc" in names
    allowed = {"getLibDesc"}
    extra = [n for n in names if n not in allowed]
    if kind == "environment":
        env = [n for n in extra if n.startswith(ENVIRONMENT_SYMBOL + "(")]
        assert len(env) == 1, f"{os.path.basename(path)} does not export the environment operation"
        extra = [n for n in extra if n not in env]
    assert extra == [], f"{os.path.basename(path)} exports {extra}"
