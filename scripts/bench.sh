#!/usr/bin/env bash
# Builds and runs the benchmarks; prints ns per sample frame for the DSP and
# the editor's open and meter costs, then the side-by-side comparison with the
# compressor plug-ins Debian packages (LSP, Calf, ZAM; installed here when
# missing, run as black boxes). The editor benchmarks open windows, so the run
# happens on a virtual display large enough for the largest window.
# Arguments go to the Google Benchmark binaries, the DSP's and the rest's (e.g.
# --benchmark_filter=dsp).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh lsp-plugins-lv2 calf-plugins zam-plugins
scripts/build.sh halcyon_dsp_benchmarks halcyon_benchmarks halcyon_peer_comparison halcyon_editor_open
build_dir="${HALCYON_BUILD_DIR:-build}"
"$build_dir/benchmarks/halcyon_dsp_benchmarks" "$@"
xvfb-run -a -s "-screen 0 2560x1440x24" "$build_dir/benchmarks/halcyon_benchmarks" "$@"

# The first editor of a fresh process, as a host opens it (five processes per size; medians).
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int ((NR + 1) / 2)] }'; }
for width in 1200 2000; do
    runs=$(for run in 1 2 3 4 5; do
        xvfb-run -a -s "-screen 0 2560x1440x24" "$build_dir/benchmarks/halcyon_editor_open" --width "$width"
    done)
    line="editor in a fresh process, $width px:"
    for key in create_ms first_paint_ms second_paint_ms settled_MB second_added_MB; do
        line="$line $key=$(printf '%s\n' "$runs" | sed -n "s/.* $key=\([0-9.]*\).*/\1/p" | median)"
    done
    echo "$line"
done
# On the drum-like signal, then on white noise, where comparisons on the signal predict worst.
for signal in drums noise; do
    xvfb-run -a "$build_dir/benchmarks/halcyon_peer_comparison" ${HALCYON_PEER_ROUNDS:+--rounds=$HALCYON_PEER_ROUNDS} --signal=$signal
done
