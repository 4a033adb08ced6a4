#!/usr/bin/env bash
# Builds and runs the benchmarks; prints ns per sample frame for the DSP and
# the editor's open and meter costs, then the side-by-side comparison with the
# compressor plug-ins Debian packages (LSP, Calf, ZAM; installed here when
# missing, run as black boxes). The editor benchmarks open windows, so the run
# happens on a virtual display large enough for the largest window.
# Arguments go to the Google Benchmark binary (e.g. --benchmark_filter=dsp).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh lsp-plugins-lv2 calf-plugins zam-plugins
scripts/build.sh halcyon_benchmarks halcyon_peer_comparison
build_dir="${HALCYON_BUILD_DIR:-build}"
xvfb-run -a -s "-screen 0 2560x1440x24" "$build_dir/benchmarks/halcyon_benchmarks" "$@"
xvfb-run -a "$build_dir/benchmarks/halcyon_peer_comparison" ${HALCYON_PEER_ROUNDS:+--rounds=$HALCYON_PEER_ROUNDS}
