#!/usr/bin/env bash
# Copies the built VST3 and LV2 bundles into the user's plug-in folders,
# where Linux hosts look for them (~/.vst3 and ~/.lv2). Hosts take these
# per-user copies before the ones the Debian package installs in /usr/lib.
# With --uninstall, removes those copies again.
set -euo pipefail
cd "$(dirname "$0")/.."

artefacts="${HALCYON_BUILD_DIR:-build}/HalcyonLevelkeeper_artefacts/Release"
name="KX Halcyon 480 Levelkeeper"
pairs=("VST3/$name.vst3:$HOME/.vst3" "LV2/$name.lv2:$HOME/.lv2")

if [ "${1:-}" = "--uninstall" ]; then
    for pair in "${pairs[@]}"; do
        copy="${pair#*:}/$(basename "${pair%%:*}")"
        if [ -e "$copy" ]; then
            rm -rf "$copy"
            echo "removed $copy"
        fi
    done
    exit 0
elif [ $# -gt 0 ]; then
    echo "usage: scripts/install-plugin.sh [--uninstall]" >&2
    exit 2
fi

for pair in "${pairs[@]}"; do
    bundle="$artefacts/${pair%%:*}"
    target="${pair#*:}"
    if [ ! -d "$bundle" ]; then
        echo "install-plugin: $bundle is missing; run scripts/build.sh first" >&2
        exit 1
    fi
    mkdir -p "$target"
    rm -rf "$target/$(basename "$bundle")"
    cp -R "$bundle" "$target/"
    echo "installed $target/$(basename "$bundle")"
done
