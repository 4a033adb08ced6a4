#!/usr/bin/env bash
# Redraws every picture in docs/ (the README shows them) with the commands given
# in the README's captions: the editor with halcyon-snapshot under xvfb-run, a
# render's plot with halcyon-render, and the skins preview from the contact sheet.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh halcyon-snapshot halcyon-render artwork-contact-sheet

build_dir="${HALCYON_BUILD_DIR:-build}"
snapshot() { xvfb-run -a -s "-screen 0 2560x1440x24" "$build_dir/tools/snapshot/halcyon-snapshot" "$@"; }
render="$build_dir/tools/render/halcyon-render"

snapshot docs/snapshot-vintage.png --mode vintage --set INPUT=-12 --tone -12
snapshot docs/snapshot-modern.png --mode modern --set METER=2 --set INPUT=-20 --set SLOPE=6 --tone -14
snapshot docs/snapshot-menu.png --open menu --announce 1.1.0

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$render" /usr/share/sounds/alsa/Front_Left.wav "$scratch/Front_Left.wav" --mode vintage --set INPUT=-10 \
    --plot docs/render-plot.png >/dev/null
echo "wrote docs/render-plot.png"

cp "$build_dir/artwork-review/skins-preview.png" docs/skins-preview.png
echo "wrote docs/skins-preview.png"
