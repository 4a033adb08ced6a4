#!/usr/bin/env bash
# Configures and builds everything (plug-in formats, tools, tests, benchmarks)
# into build/ with all cores. Usage: scripts/build.sh [extra ninja targets]
# HALCYON_BUILD_DIR names another build folder; HALCYON_CMAKE_ARGS adds options.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${HALCYON_BUILD_DIR:-build}"
# Dates compiled into the binaries (JUCE's __DATE__ and __TIME__) come from the last
# commit, so the same tree makes the same binaries.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"
# shellcheck disable=SC2086 # the extra options are words
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release ${HALCYON_CMAKE_ARGS:-}
cmake --build "$build_dir" --parallel "$(nproc)" -- "$@"
