#!/usr/bin/env bash
# Redraws every picture in docs/ (the README shows them) with the commands given
# in the README's captions: the editor with halcyon-snapshot under xvfb-run, a
# render's plot with halcyon-render, and the skins preview from the contact sheet.
# With --check, draws them into a scratch folder instead and fails, naming them,
# when any differs from the committed one (CI runs this, so the README's pictures
# never drift from what the code draws).
set -euo pipefail
cd "$(dirname "$0")/.."

check=
if [ "${1:-}" = "--check" ]; then
    check=1
elif [ $# -gt 0 ]; then
    echo "usage: scripts/docs-pictures.sh [--check]" >&2
    exit 2
fi

scripts/install-deps.sh
scripts/build.sh halcyon-snapshot halcyon-render artwork-contact-sheet

build_dir="${HALCYON_BUILD_DIR:-build}"
snapshot() { xvfb-run -a -s "-screen 0 2560x1440x24" "$build_dir/tools/snapshot/halcyon-snapshot" "$@"; }
render="$build_dir/tools/render/halcyon-render"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
out=docs
[ -z "$check" ] || { out="$scratch/docs"; mkdir -p "$out"; }

# Tests' private data folder, so no user preset or setting of the one who runs it shows.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" HALCYON_UPDATE_URL=
mkdir -p "$XDG_CONFIG_HOME"

snapshot "$out/snapshot-vintage.png" --mode vintage --set INPUT=-12 --tone -12
snapshot "$out/snapshot-modern.png" --mode modern --set METER=2 --set INPUT=-20 --set SLOPE=6 --tone -14
snapshot "$out/snapshot-menu.png" --open menu --announce 1.1.0
snapshot "$out/snapshot-value.png" --mode modern --width 1200 --set RELEASE=7.3 --hover RELEASE

"$render" /usr/share/sounds/alsa/Front_Left.wav "$scratch/Front_Left.wav" --mode vintage --set INPUT=-10 \
    --plot "$out/render-plot.png" >/dev/null
echo "wrote $out/render-plot.png"

cp "$build_dir/artwork-review/skins-preview.png" "$out/skins-preview.png"
echo "wrote $out/skins-preview.png"

if [ -n "$check" ]; then
    drifted=0
    for picture in "$out"/*.png; do
        if ! cmp -s "$picture" "docs/$(basename "$picture")"; then
            echo "docs-pictures: docs/$(basename "$picture") is not what the code draws now; run scripts/docs-pictures.sh and commit it" >&2
            drifted=1
        fi
    done
    [ "$drifted" = 0 ] && echo "docs-pictures: every picture in docs/ is what the code draws"
    exit "$drifted"
fi
