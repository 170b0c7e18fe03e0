#!/usr/bin/env bash
# Runs one CTest test of a built tree many times in a row and reports each
# failed run, so that a test that forks, times or uses threads can be shown
# to pass every time before it lands. Not part of CI. See docs/building.md.
#
#   scripts/stress-test.sh [-n RUNS] [-C TREE] [--until-fail] TEST
#
#   TEST          the test's exact CTest name (ctest --test-dir TREE -N lists them)
#   -n RUNS       runs (default 20)
#   -C TREE       the build tree, relative to the checkout or absolute (default build)
#   --until-fail  stop at the first failed run
#
# The output of each failed run is kept in TREE/stress/TEST/run-K.log. The
# last lines give the failed runs' count and the CPU seconds of all runs;
# the exit status is 1 when a run failed, 2 on a wrong call.
set -euo pipefail
source "$(dirname "$0")/common.sh"

usage() {
  sed -n '6,11s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

runs=20 tree=build until_fail=0 name=""
while [ $# -gt 0 ]; do
  case "$1" in
    -n) [ $# -ge 2 ] || usage; runs="$2"; shift 2 ;;
    -C) [ $# -ge 2 ] || usage; tree="$2"; shift 2 ;;
    --until-fail) until_fail=1; shift ;;
    -h|--help) usage ;;
    -*) echo "stress-test: unknown option $1" >&2; usage ;;
    *) [ -z "$name" ] || { echo "stress-test: one test at a time ($name, $1)" >&2; usage; }; name="$1"; shift ;;
  esac
done
[ -n "$name" ] || usage
case "$runs" in
  ''|*[!0-9]*|0) echo "stress-test: -n needs a whole number of runs above 0, not '$runs'" >&2; exit 2 ;;
esac
case "$tree" in
  /*) ;;
  *) tree="$ROOT/$tree" ;;
esac
if [ ! -f "$tree/CTestTestfile.cmake" ]; then
  echo "stress-test: $tree is no configured build tree (configure and build it first)" >&2
  exit 2
fi

# CTest selects by regular expression: the name, its special characters
# escaped, anchored at both ends, so that exactly this test runs (with the
# fixtures it requires, such as its batch).
pattern="^$(printf '%s' "$name" | sed 's/[][\\.^$*+?(){}|/]/\\&/g')\$"
listed="$(ctest --test-dir "$tree" -N -R "$pattern")"
if ! grep -q '^ *Test *#' <<< "$listed"; then
  echo "stress-test: no test named '$name' in $tree (ctest --test-dir $tree -N lists them)" >&2
  exit 2
fi

logs="$tree/stress/$name"
rm -rf "$logs"
mkdir -p "$logs"
failed=()
done_runs=0
t0=$SECONDS
_children_cpu; c0=$CHILDREN_CPU
for ((k = 1; k <= runs; k++)); do
  log="$logs/run-$k.log"
  if ctest --test-dir "$tree" -R "$pattern" --output-on-failure > "$log" 2>&1; then
    rm -f "$log"
    printf '.'
  else
    failed+=("$k")
    printf 'F'
  fi
  done_runs=$k
  [ $until_fail -eq 1 ] && [ ${#failed[@]} -gt 0 ] && break
done
_children_cpu
echo
echo "stress-test: $name: ${#failed[@]} of $done_runs runs failed$([ ${#failed[@]} -gt 0 ] && echo " (runs ${failed[*]}; logs in $logs)")"
echo "stress-test: $(_seconds $((CHILDREN_CPU - c0))) CPU-s in $((SECONDS - t0)) s wall; load average $(cut -d' ' -f1-3 /proc/loadavg) on $JOBS cores"
[ ${#failed[@]} -eq 0 ]
