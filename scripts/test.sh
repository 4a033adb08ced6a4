#!/usr/bin/env bash
# From a fresh Debian 12 machine: installs what the project needs, builds
# everything and runs all tests (GUI tests under a virtual X display).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

build_dir="${HALCYON_BUILD_DIR:-build}"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600
