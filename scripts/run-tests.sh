#!/usr/bin/env bash
# Installs what is needed, builds the normal tree (build/) and the sanitizer
# tree (build-asan/), and runs every test in both. Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ROOT"
t_all=$SECONDS

stage "install dependencies" bash scripts/install-deps.sh
# Unity batches of the most sources: the least CPU time for a build this job
# makes once (cmake/LumoUnity.cmake). No test runs a benchmark, so neither
# tree builds them here (25 CPU-s); `cmake --build build` builds them.
stage "build (build/)" configure_and_build build -DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_BENCH=OFF \
  -DLUMO_UNITY_LARGE_BATCHES=ON
stage "build (build-asan/)" configure_and_build build-asan -DCMAKE_BUILD_TYPE=Sanitize -DLUMO_SANITIZE=ON -DLUMO_BUILD_BENCH=OFF \
  -DLUMO_UNITY_LARGE_BATCHES=ON

status=0
stage "tests (build/)" ctest --test-dir build --output-on-failure -j "$TEST_JOBS" || status=1
stage "tests (build-asan/)" ctest --test-dir build-asan --output-on-failure -j "$SANITIZER_TEST_JOBS" || status=1

report_total $((SECONDS - t_all))
exit $status
