# Shared by run-main.sh and run-tests.sh: stage timing and the configure/build step.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"

stage() {
  local name="$1"; shift
  local t0=$SECONDS
  local rc=0
  echo "==> $name"
  "$@" || rc=$?
  echo "==> $name: $((SECONDS - t0)) s$([ $rc -ne 0 ] && echo " (exit $rc)")"
  return $rc
}

configure_and_build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" || return
  cmake --build "$ROOT/$dir" -j "$JOBS" || return
}
