#!/usr/bin/env bash
# Installs what is needed, builds build/ and runs the main job.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ROOT"
t_all=$SECONDS

stage "install dependencies" bash scripts/install-deps.sh
stage "build (build/)" configure_and_build build -DCMAKE_BUILD_TYPE=Release
stage "main job" build/bin/list_plugins build/plugins
# The example scene rendered from Python to a PNG (headless: Qt's offscreen platform).
stage "render the example scene" env PYTHONPATH="$ROOT/build/lib/python" \
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" /usr/bin/python3 examples/render_scene.py \
  examples/scene.xml build/example_scene.png
report_total $((SECONDS - t_all))
