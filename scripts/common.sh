# Shared by run-main.sh and run-tests.sh: stage timing and the configure/build step.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Builds and tests run on every processor this process may use (nproc counts
# the affinity mask: `taskset -c 0,1` makes it two); LUMO_JOBS caps them.
# docs/building.md gives the figures of 15 and of 2 processors.
JOBS="$(nproc)"
if [ -n "${LUMO_JOBS:-}" ]; then
  if ! [[ "$LUMO_JOBS" =~ ^[1-9][0-9]*$ ]]; then
    echo "LUMO_JOBS=$LUMO_JOBS: give a whole number of jobs, 1 or more" >&2
    exit 2
  fi
  JOBS=$((LUMO_JOBS < JOBS ? LUMO_JOBS : JOBS))
fi
BUILD_JOBS=$JOBS
TEST_JOBS=$JOBS
# The sanitizer tree's tests run on at most four: its processes take several
# times the page faults of the normal tree's, which cost each other CPU time
# side by side, and on fifteen jobs a loaded machine let a display test's
# waits run out.
SANITIZER_TEST_JOBS=$((JOBS < 4 ? JOBS : 4))
CPU_TOTAL=0

# Sets CHILDREN_CPU to the CPU time (user + system, in hundredths of a
# second) of every child this shell has waited for so far; a child's count
# includes its own waited-for children (the compilers under the build tool,
# the tests under CTest). It runs in this shell, not a subshell, whose
# children would be its own.
_children_cpu() {
  local f
  f="$(mktemp)"
  times > "$f"
  CHILDREN_CPU=$(tail -n 1 "$f" | awk '{ s = 0; for (i = 1; i <= 2; i++) { split($i, t, "m"); sub("s", "", t[2]); s += t[1] * 60 + t[2] } printf "%d\n", s * 100 + 0.5 }')
  rm -f "$f"
}

_seconds() { printf '%d.%02d' $(($1 / 100)) $(($1 % 100)); }

# The share of the jobs' processors a stage kept busy: CPU time over wall
# time times processors (CPU in hundredths, wall in seconds).
_busy() { [ "$2" -gt 0 ] && awk -v c="$1" -v w="$2" -v n="$JOBS" 'BEGIN { printf "%.2f", c / 100 / (w * n) }' || echo "-"; }

stage() {
  local name="$1"; shift
  local t0=$SECONDS c0 c1 rc=0
  _children_cpu; c0=$CHILDREN_CPU
  echo "==> $name"
  "$@" || rc=$?
  _children_cpu; c1=$CHILDREN_CPU
  CPU_TOTAL=$((CPU_TOTAL + c1 - c0))
  echo "==> $name: $((SECONDS - t0)) s wall, $(_seconds $((c1 - c0))) CPU-s, $(_busy $((c1 - c0)) $((SECONDS - t0))) of $JOBS cores busy$([ $rc -ne 0 ] && echo " (exit $rc)")"
  return $rc
}

# The closing line of a script: the CPU seconds of all its stages.
report_total() {
  echo "==> total: $(_seconds "$CPU_TOTAL") CPU-s in $1 s wall on $JOBS cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
}

# configure_and_build <dir> [--target <t>] [cmake options...]
configure_and_build() {
  local dir="$1"; shift
  local target=()
  if [ "${1:-}" = "--target" ]; then
    target=(--target "$2")
    shift 2
  fi
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" || return
  cmake --build "$ROOT/$dir" -j "$BUILD_JOBS" "${target[@]}" || return
}
