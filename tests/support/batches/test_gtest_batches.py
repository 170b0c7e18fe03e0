"""The batches of GoogleTest cases, end to end: CTest reads the discovery
script over a test program of known outcomes, runs the batches and the cases'
tests, and must report every case as if it had run on its own."""
import json
import os
import shutil
import subprocess

import pytest

PROGRAM = os.environ["BATCH_FIXTURE"]
RUNNER = os.environ["BATCH_RUNNER"]
CTEST = os.environ["BATCH_CTEST"]
DISCOVER = os.environ["BATCH_DISCOVER"]
# Whether the fixture has the sanitizers' leak check at its exit.
LEAK_CHECK = os.environ.get("BATCH_LEAK_CHECK") == "1"

CASES = {
    "Fixture.Passes", "Fixture.Fails", "Fixture.Skips", "Fixture.Crashes",
    "Fixture.EndsTheProcess", "Fixture.Leaks", "Fixture.RunsLast", "Values/FixtureValues.Run/0",
    "Values/FixtureValues.Run/1",
}


def make_project(folder, batch=3, alone="", program=PROGRAM):
    settings = folder / "settings.cmake"
    values = {
        "SETTINGS": settings, "TARGET": "fixture", "PROGRAM": program, "RUNNER": RUNNER,
        "FOLDER": folder / "batches", "TESTS": folder / "tests.cmake",
        "ENVIRONMENT": "FIXTURE_ENV=1", "DIRECTORY": folder, "BATCH": batch, "ALONE": alone,
    }
    settings.write_text("".join(f"set(LUMO_GTEST_{k} [==[{v}]==])\n" for k, v in values.items())
                        + f"include([==[{DISCOVER}]==])\n")
    (folder / "CTestTestfile.cmake").write_text(f"include([==[{settings}]==])\n")
    return folder


def listed_tests(folder):
    out = subprocess.run([CTEST, "--test-dir", str(folder), "--show-only=json-v1"],
                         check=True, capture_output=True, text=True).stdout
    tests = {}
    for test in json.loads(out)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        tests[test["name"]] = (test["command"], props)
    return tests


def run_ctest(folder, **env):
    result = subprocess.run([CTEST, "--test-dir", str(folder), "-j2", "-V"],
                            capture_output=True, text=True, env={**os.environ, **env})
    outcomes = {}
    for line in result.stdout.splitlines():
        # "1/11 Test  #3: Fixture.Fails ......***Failed    0.01 sec"
        if " Test " in line and "#" in line and "sec" in line:
            name = line.split(":", 1)[1].split()[0]
            outcomes[name] = ("Passed" if " Passed " in line else
                              "Skipped" if "Skipped" in line else "Failed")
    return outcomes, result.stdout


def output_of(log, name):
    """The lines CTest's verbose log shows for one test (prefixed with its number)."""
    number = next(line.split("#")[1].split(":")[0] for line in log.splitlines()
                  if line.rstrip().endswith("sec") and f": {name} " in line)
    return "\n".join(line for line in log.splitlines() if line.startswith(f"{number}: "))


def test_each_case_is_a_test_and_the_batches_are_their_fixtures(tmp_path):
    tests = listed_tests(make_project(tmp_path, batch=3, alone="^Fixture\\.RunsLast$"))
    batches = {n for n in tests if ":batch" in n}
    assert set(tests) - batches == CASES
    # Eight batched cases in batches of at most three: three batches, of
    # sizes as even as can be.
    assert batches == {"fixture:batch0", "fixture:batch1", "fixture:batch2"}
    fixtures = {tests[b][1]["FIXTURES_SETUP"][0] for b in batches}
    for name in CASES - {"Fixture.RunsLast"}:
        command, props = tests[name]
        assert command[:2] == [RUNNER, "case"] and name in command
        assert props["FIXTURES_REQUIRED"][0] in fixtures
        assert props["ENVIRONMENT"] == ["FIXTURE_ENV=1"]
    command, props = tests["Fixture.RunsLast"]
    assert command[0] == PROGRAM and "FIXTURES_REQUIRED" not in props
    sizes = [len((tmp_path / "batches" / str(i) / "cases").read_text().split()) for i in range(3)]
    assert sorted(sizes) == [2, 3, 3]


def test_zero_runs_every_case_on_its_own(tmp_path):
    tests = listed_tests(make_project(tmp_path, batch=0))
    assert set(tests) == CASES
    assert all(command[0] == PROGRAM for command, _ in tests.values())


EXPECTED = {name: "Passed" for name in CASES} | {"Fixture.Fails": "Failed", "Fixture.Skips": "Skipped"}


@pytest.mark.parametrize("fault, expected, own", [
    # Every case reported from its batch.
    ({}, EXPECTED, set()),
    # A crash belongs to no case the batch can name: all run again on their
    # own, and only the crashing one fails.
    ({"BATCH_FIXTURE_CRASH": "1"}, EXPECTED | {"Fixture.Crashes": "Failed"}, CASES),
    # A case that ends the process leaves the cases after it without results.
    ({"BATCH_FIXTURE_EXIT": "1"}, EXPECTED, {"Fixture.EndsTheProcess", "Fixture.RunsLast",
                                             "Fixture.Leaks", "Values/FixtureValues.Run/0",
                                             "Values/FixtureValues.Run/1"}),
    # A leak found at the batch's exit, though the stack and the registers
    # still hold the block's address when the case ends: all run again on
    # their own, and only the leaking one fails (without the leak check,
    # nothing is found).
    ({"BATCH_FIXTURE_LEAK": "1"}, EXPECTED | ({"Fixture.Leaks": "Failed"} if LEAK_CHECK else {}),
     CASES if LEAK_CHECK else set()),
])
def test_outcomes_are_those_of_cases_run_on_their_own(tmp_path, fault, expected, own):
    folder = make_project(tmp_path, batch=100)
    outcomes, log = run_ctest(folder, **fault)
    assert {n: o for n, o in outcomes.items() if ":batch" not in n} == expected
    assert outcomes["fixture:batch0"] == "Passed"
    alone = {name for name in CASES if "runs on its own" in output_of(log, name)}
    assert alone == own
    failure = output_of(log, "Fixture.Fails")
    assert "output before the failure" in failure and "the failure's message" in failure
    assert "to the error stream" in output_of(log, "Fixture.RunsLast")


def test_a_result_older_than_the_program_is_not_trusted(tmp_path):
    program = tmp_path / "fixture"
    shutil.copy2(PROGRAM, program)
    batch = tmp_path / "batches" / "0"
    listed_tests(make_project(tmp_path, batch=100, program=program))
    subprocess.run([RUNNER, "batch", str(batch), str(program)], check=True, capture_output=True)
    report = subprocess.run([RUNNER, "case", str(batch), "Fixture.Passes", str(program)],
                            capture_output=True, text=True)
    assert report.returncode == 0 and "runs on its own" not in report.stdout
    assert "hello from Passes" in report.stdout and "[       OK ] Fixture.Passes" in report.stdout
    stamp = (batch / "results" / "Fixture.Passes").stat().st_mtime_ns
    os.utime(program, ns=(stamp + 10**9, stamp + 10**9))
    again = subprocess.run([RUNNER, "case", str(batch), "Fixture.Passes", str(program)],
                           capture_output=True, text=True)
    assert again.returncode == 0 and "the program is newer" in again.stdout
    assert "[  PASSED  ] 1 test" in again.stdout
