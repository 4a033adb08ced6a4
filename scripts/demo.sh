#!/usr/bin/env bash
# From a fresh Debian 12 machine: installs what the project needs, builds the
# plug-in, installs the VST3 and LV2 bundles into ~/.vst3 and ~/.lv2, and
# renders real recordings (the voices from Debian's alsa-utils) through the
# compressor with halcyon-render: one file in both voicings, then the whole
# folder as a batch with a plot per file. The copies in ~/.vst3 and ~/.lv2 take
# precedence over an installed Debian package; `scripts/demo.sh --uninstall`
# removes them (and nothing else).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--uninstall" ]; then
    exec scripts/install-plugin.sh --uninstall
elif [ $# -gt 0 ]; then
    echo "usage: scripts/demo.sh [--uninstall]" >&2
    exit 2
fi

scripts/install-deps.sh
scripts/build.sh HalcyonLevelkeeper_All halcyon-render
scripts/install-plugin.sh

build_dir="${HALCYON_BUILD_DIR:-build}"
demo_in=/usr/share/sounds/alsa/Front_Center.wav
mkdir -p demo
"$build_dir/tools/render/halcyon-render" "$demo_in" demo/voice-vintage.wav --mode vintage --set INPUT=-10
"$build_dir/tools/render/halcyon-render" "$demo_in" demo/voice-modern.wav --mode modern --set INPUT=-5 --set SLOPE=1
"$build_dir/tools/render/halcyon-render" /usr/share/sounds/alsa --out-dir demo/rendered --plot-dir demo/plots \
    --mode vintage --set INPUT=-10 --json demo/report.json
echo "Listen: demo/voice-vintage.wav and demo/voice-modern.wav (the dry voice is $demo_in)"
echo "Look: demo/plots/*.png; the figures of every file are in demo/report.json"
