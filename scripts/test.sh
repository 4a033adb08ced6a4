#!/usr/bin/env bash
# From a fresh Debian 12 machine: installs what the project needs, builds
# everything and runs all tests (GUI tests under a virtual X display).
# With --sanitize, everything is built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ and every test runs there.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--sanitize" ]; then
    export HALCYON_BUILD_DIR="${HALCYON_SANITIZE_BUILD_DIR:-build-sanitize}"
    export HALCYON_CMAKE_ARGS="-DHALCYON_SANITIZE=ON -DHALCYON_BUILD_BENCHMARKS=OFF"
    # JUCE and the X libraries keep process-long singletons; a finding fails at once
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
elif [ $# -gt 0 ]; then
    echo "usage: scripts/test.sh [--sanitize]" >&2
    exit 2
fi

scripts/install-deps.sh
scripts/build.sh

build_dir="${HALCYON_BUILD_DIR:-build}"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600
