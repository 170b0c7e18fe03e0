#!/usr/bin/env bash
# Installs what is needed, builds the deliverables in build/ (no tests, no
# benchmarks), lists the plug-ins and renders the showcase scene to
# build/showcase.png.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ROOT"
t_all=$SECONDS

stage "install dependencies" bash scripts/install-deps.sh
stage "build (build/, deliverables)" configure_and_build build --target deliverables -DCMAKE_BUILD_TYPE=Release
stage "list the plug-ins" build/bin/list_plugins build/plugins
stage "render examples/showcase.xml" build/bin/lumo-render examples/showcase.xml -o build/showcase.png \
  --threads "$JOBS"
report_total $((SECONDS - t_all))
