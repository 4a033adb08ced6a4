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
processor_log=$(mktemp)
trap 'rm -f "$processor_log"' EXIT
xvfb-run -a -s "-screen 0 2560x1440x24" "$build_dir/benchmarks/halcyon_benchmarks" "$@" | tee "$processor_log"
# The oversampled processor's cost against the goal of at most its factor times 1.15 of Off.
awk '
    # a per_frame counter in ns, whether printed as 25.6ns, 25.6n or 1.2us
    function ns(field,    v, unit) {
        v = substr(field, 11); unit = v; sub(/^[0-9.eE+-]+/, "", unit); sub(/s$/, "", unit)
        return (v + 0) * (unit == "n" ? 1 : unit == "u" ? 1e3 : unit == "m" ? 1e6 : 1e9)
    }
    /^BM_ProcessBlockStereo\/oversampling:[012] / { for (i = 1; i <= NF; ++i) if ($i ~ /^per_frame=/) cost[substr($1, length($1))] = ns($i) }
    END {
        if (!(0 in cost)) exit
        for (f = 1; f <= 2; ++f) if (f in cost) {
            factor = 2 ^ f; ratio = cost[f] / cost[0]
            printf "oversampled %dx: %.2f times Off (goal: at most %.2f) %s\n", factor, ratio, factor * 1.15, ratio <= factor * 1.15 ? "met" : "not met"
        }
    }' "$processor_log"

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
