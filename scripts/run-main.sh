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
# From Python through PyLumo, headless (Qt's offscreen platform).
stage "render examples/showcase.xml" env PYTHONPATH="$ROOT/build/lib/python" \
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" /usr/bin/python3 examples/render_scene.py \
  examples/showcase.xml build/showcase.png
report_total $((SECONDS - t_all))
