#!/usr/bin/env bash
# Configures and builds everything (plug-in formats, tools, tests, benchmarks)
# into build/ with all cores. Usage: scripts/build.sh [extra ninja targets]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${HALCYON_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$(nproc)" -- "$@"
