#!/usr/bin/env bash
# Times halcyon-render on this machine for the README: hours of audio rendered per hour of
# wall time with --jobs 1, 4 and every core; how the time grows with the number of files
# and with a file's length. With SLURM_CONF set (a running cluster, e.g. the one
# scripts/test-slurm.sh starts), also the 4-task Slurm job against the single process.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh halcyon-render
render="$(realpath "${HALCYON_BUILD_DIR:-build}/tools/render/halcyon-render")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null; end=$(date +%s.%N); awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'; }
rate() { awk -v audio="$1" -v wall="$2" 'BEGIN { printf "%.0f", audio / wall }'; } # audio seconds per wall second = hours per hour

folder() { # NAME COUNT SECONDS
    mkdir -p "$work/$1"
    sox -n -r 48000 -c 2 -b 16 "$work/$1/0.wav" synth "$3" pinknoise vol 0.5 2>/dev/null
    for i in $(seq 1 $(($2 - 1))); do ln "$work/$1/0.wav" "$work/$1/$i.wav"; done
}

echo "| run | files | audio | wall | hours of audio per hour |"
echo "|---|---|---|---|---|"
folder minutes 32 60
for jobs in 1 4 "$(nproc)"; do
    wall=$(seconds "$render" "$work/minutes" --out-dir "$work/o-$jobs" --jobs "$jobs")
    printf '| --jobs %s | 32 | 32 min | %.1f s | %s |\n' "$jobs" "$wall" "$(rate 1920 "$wall")"
done
if [ -n "${SLURM_CONF:-}" ]; then
    wall=$(seconds env HALCYON_RENDER="$render" scripts/slurm/render-archive.sh "$work/minutes" "$work/slurm" --tasks 4 --wait)
    printf '| Slurm, 4 tasks of 1 CPU (submit to merged report) | 32 | 32 min | %.1f s | %s |\n' "$wall" "$(rate 1920 "$wall")"
fi
for count in 10 100 1000; do
    folder "short-$count" "$count" 1
    wall=$(seconds "$render" "$work/short-$count" --out-dir "$work/os-$count")
    printf '| every core | %s | %s s | %.2f s | %s |\n' "$count" "$count" "$wall" "$(rate "$count" "$wall")"
done
for length in 60 3600; do
    folder "one-$length" 1 "$length"
    wall=$(seconds "$render" "$work/one-$length" --out-dir "$work/ol-$length")
    printf '| one file | 1 | %s min | %.1f s | %s |\n' "$((length / 60))" "$wall" "$(rate "$length" "$wall")"
done
echo
echo "CPU: $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), $(nproc) cores"
