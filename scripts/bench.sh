#!/usr/bin/env bash
# Builds and runs the benchmarks; prints ns per sample frame.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh halcyon_benchmarks
"${HALCYON_BUILD_DIR:-build}/benchmarks/halcyon_benchmarks" "$@"
