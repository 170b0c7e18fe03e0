"""Every plug-in library of the build exports getLibDesc and nothing else,
except KelSequenceDataEnvironment::computeEnvironment where it was built to."""
import os
import subprocess

import pytest

ENVIRONMENT_SYMBOL = "TmkLumoCore::KelSequenceDataEnvironment::computeEnvironment"


def plugin_libraries():
    with open(os.environ["LUMO_PLUGIN_LIST"], encoding="utf-8") as f:
        rows = [line.split(" ", 1) for line in f.read().splitlines() if line]
    return [(kind, path) for kind, path in rows]


def exported(path):
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", path], check=True,
                         capture_output=True, text=True).stdout
    names = []
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3:
            names.append(parts[2])
    return names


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
