#!/usr/bin/env bash
# From a fresh Debian 12 machine: installs what the project needs, builds
# everything and runs all tests (GUI tests under a virtual X display).
# With --sanitize, everything is built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ and every test runs there.
# With --thread, everything is built with ThreadSanitizer in build-thread/ and
# every test runs there; any report fails the run. --thread --concurrency runs
# only the tests whose threads meet (the subset CI runs).
set -euo pipefail
cd "$(dirname "$0")/.."

tests=()
jobs=$(nproc)
if [ "${1:-}" = "--thread" ]; then
    export HALCYON_BUILD_DIR="${HALCYON_THREAD_BUILD_DIR:-build-thread}"
    # JUCE adds -O3 to Release; the sanitizer wants -O1 and debug information.
    export HALCYON_CMAKE_ARGS="-DHALCYON_SANITIZE_THREAD=ON -DHALCYON_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo"
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
    # Each test process takes several times its usual memory under the sanitizer.
    jobs=$(( jobs > 4 ? 4 : jobs ))
    if [ "${2:-}" = "--concurrency" ]; then
        tests=(-R 'OpeningAndClosing|PresetFileWrite|ComeAndGo|ManyInstances|UpdateCheck')
    elif [ $# -gt 1 ]; then
        echo "usage: scripts/test.sh [--sanitize | --thread [--concurrency]]" >&2
        exit 2
    fi
elif [ "${1:-}" = "--sanitize" ]; then
    export HALCYON_BUILD_DIR="${HALCYON_SANITIZE_BUILD_DIR:-build-sanitize}"
    export HALCYON_CMAKE_ARGS="-DHALCYON_SANITIZE=ON -DHALCYON_BUILD_BENCHMARKS=OFF"
    # JUCE and the X libraries keep process-long singletons; a finding fails at once
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
elif [ $# -gt 0 ]; then
    echo "usage: scripts/test.sh [--sanitize | --thread [--concurrency]]" >&2
    exit 2
fi

scripts/install-deps.sh
scripts/build.sh

build_dir=$(cd "${HALCYON_BUILD_DIR:-build}" && pwd)
# A plug-in's first X event can make JUCE fork gsettings to read the GTK theme; under
# ThreadSanitizer that child can hang in the allocator before its exec and spin for ever after
# the test passed. Whatever the tests leave running is stopped when they are done.
stop_leftovers() {
    local left
    left=$(pgrep -P 1 -f "$build_dir/tests/" || true) # orphans: their test is over
    if [ -n "$left" ]; then
        echo "test.sh: stopping $(echo "$left" | wc -w) process(es) the tests left running" >&2
        kill -9 $left 2>/dev/null || true
    fi
}
trap stop_leftovers EXIT
xvfb-run -a -s "-screen 0 2560x1440x24" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600 "${tests[@]}"
