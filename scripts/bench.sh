#!/usr/bin/env bash
# Builds and runs the benchmarks; prints ns per sample frame for the DSP and
# the editor's open and meter costs. The editor benchmarks open windows, so
# the run happens on a virtual display large enough for the largest window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh halcyon_benchmarks
xvfb-run -a -s "-screen 0 2560x1440x24" "${HALCYON_BUILD_DIR:-build}/benchmarks/halcyon_benchmarks" "$@"
