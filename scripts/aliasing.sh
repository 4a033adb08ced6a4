#!/usr/bin/env bash
# Aliasing of every factory preset: a 4987 Hz sine at -6 dBFS, 48 kHz, through the preset
# with oversampling off, 2x and 4x, and the ideal figures (the input first upsampled with
# SoX's very-high-quality resampler to 2x or 4x the rate, rendered there, downsampled the
# same way). Each figure is the energy of everything in the spectrum that is neither a
# harmonic of the tone nor DC, relative to the fundamental (a 65536-point Blackman window
# from 1 s in), in dBc. Prints a Markdown table.
#   scripts/aliasing.sh [PRESET...]     (default: every factory preset)
#   HALCYON_ALIASING_PLOT=FILE.png      also draws Off and 4x of the first preset, one above the other
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh halcyon-render halcyon-spectrum >/dev/null
build_dir="${HALCYON_BUILD_DIR:-build}"
render="$build_dir/tools/render/halcyon-render"
spectrum="$build_dir/tools/spectrum/halcyon-spectrum"
command -v sox >/dev/null || { echo "aliasing.sh needs sox (scripts/install-deps.sh installs it)" >&2; exit 2; }

tone=4987
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sox -n -r 48000 -e floating-point -b 32 -c 2 "$work/in.wav" synth 3 sine "$tone" gain -6.0206
for factor in 2 4; do
    sox -D "$work/in.wav" -r $((48000 * factor)) "$work/in$factor.wav" rate -v
done

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
    mapfile -t presets < <("$render" --list-presets | sed -n '/^Factory presets/,/^[^ ]/s/^  //p')
fi

figure() { "$spectrum" measure "$tone" "$1" | cut -f1; }

echo "| preset | Off | 2x | 4x | ideal 2x | ideal 4x |"
echo "|---|---|---|---|---|---|"
for preset in "${presets[@]}"; do
    "$render" "$work/in.wav" "$work/off.wav" --preset "$preset" >/dev/null
    "$render" "$work/in.wav" "$work/os2.wav" --preset "$preset" --oversampling 2 >/dev/null
    "$render" "$work/in.wav" "$work/os4.wav" --preset "$preset" --oversampling 4 >/dev/null
    for factor in 2 4; do
        "$render" "$work/in$factor.wav" "$work/up$factor.wav" --preset "$preset" >/dev/null
        # SoX resamples in fixed point: 12 dB down first, so a hot render does not clip there.
        sox -D "$work/up$factor.wav" -r 48000 "$work/ideal$factor.wav" vol 0.25 rate -v
    done
    echo "| $preset | $(figure "$work/off.wav") | $(figure "$work/os2.wav") | $(figure "$work/os4.wav") | $(figure "$work/ideal2.wav") | $(figure "$work/ideal4.wav") |"

    if [ -n "${HALCYON_ALIASING_PLOT:-}" ]; then
        "$spectrum" plot "$HALCYON_ALIASING_PLOT" "$tone" "$work/off.wav" "$preset, oversampling off" "$work/os4.wav" "$preset, oversampling 4x"
        HALCYON_ALIASING_PLOT=
    fi
done
