# Shared by run-main.sh and run-tests.sh: stage timing and the configure/build step.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"
# On a virtual machine, processes running side by side slow each other down,
# the more so the shorter they are: start-up and page faults contend. So the
# builds run on at most two jobs. On 8 cores, under a load of 4 to 6, a
# tree's objects taken from the compiler cache and linked cost 66-74 CPU-s on
# two jobs against 83-102 on four, for about a third more wall time; a cold
# build of both trees costs a little less on two (1,003 CPU-s against 1,023)
# and takes 506 s instead of 296. The normal tree's tests
# run on four, which cost the same CPU time as two (154-171 CPU-s both ways)
# in two thirds of the wall time.
BUILD_JOBS=$((JOBS < 2 ? JOBS : 2))
TEST_JOBS=$((JOBS < 4 ? JOBS : 4))
# The sanitizer tree's tests run on two: its processes take several times the
# page faults of the normal tree's. On 8 cores its tests took 242 CPU-s in
# 116 s on two jobs against 298 CPU-s in 86 s on four.
SANITIZER_TEST_JOBS=$((JOBS < 2 ? JOBS : 2))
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

stage() {
  local name="$1"; shift
  local t0=$SECONDS c0 c1 rc=0
  _children_cpu; c0=$CHILDREN_CPU
  echo "==> $name"
  "$@" || rc=$?
  _children_cpu; c1=$CHILDREN_CPU
  CPU_TOTAL=$((CPU_TOTAL + c1 - c0))
  echo "==> $name: $((SECONDS - t0)) s wall, $(_seconds $((c1 - c0))) CPU-s$([ $rc -ne 0 ] && echo " (exit $rc)")"
  return $rc
}

# The closing line of a script: the CPU seconds of all its stages.
report_total() {
  echo "==> total: $(_seconds "$CPU_TOTAL") CPU-s in $1 s wall on $JOBS cores"
}

configure_and_build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" || return
  cmake --build "$ROOT/$dir" -j "$BUILD_JOBS" || return
}
