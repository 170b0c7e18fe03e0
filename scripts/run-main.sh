#!/usr/bin/env bash
# Installs what is needed, builds build/ and runs the main job.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ROOT"

stage "install dependencies" bash scripts/install-deps.sh
stage "build (build/)" configure_and_build build -DCMAKE_BUILD_TYPE=Release
stage "main job" build/bin/list_plugins build/plugins
