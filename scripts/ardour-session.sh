#!/usr/bin/env bash
# Runs the plug-in in Debian's Ardour 7 the way a session uses it: a headless
# session (dummy audio backend) with one instance per track, a 10 s export and
# the close, in many fresh processes. Counts the processes that did not end
# cleanly (an abort at teardown shows here) and prints the median figures.
#
# Usage: scripts/ardour-session.sh [--format vst3|lv2] [--runs N] [--tracks N] [--jobs N] [--installed]
# Installs Ardour and builds the plug-in when needed. Every run gets a private
# home, so nothing of the user's Ardour or plug-in settings is touched. With
# --installed it uses the plug-in the package installed in /usr/lib/vst3 and
# /usr/lib/lv2, found where Ardour looks by default, and builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

format=vst3 runs=30 tracks=50 jobs=2 installed=
while [ $# -gt 0 ]; do
    case "$1" in
        --installed) installed=1; shift ;;
        --format) format="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --tracks) tracks="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        *) echo "usage: scripts/ardour-session.sh [--format vst3|lv2] [--runs N] [--tracks N] [--jobs N] [--installed]" >&2; exit 2 ;;
    esac
done

scripts/install-deps.sh ardour
build_dir="${HALCYON_BUILD_DIR:-build}"
[ -n "${HALCYON_SKIP_BUILD:-}${installed}" ] || scripts/build.sh HalcyonLevelkeeper_VST3 HalcyonLevelkeeper_LV2

name="KX Halcyon 480 Levelkeeper"
artefacts="$(pwd)/$build_dir/HalcyonLevelkeeper_artefacts/Release"
work=$(mktemp -d /tmp/halcyon-ardour-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Ardour finds VST3 plug-ins in ~/.vst3 through the index its scanner writes, and
# LV2 plug-ins on LV2_PATH.
home="$work/home"
mkdir -p "$home/.vst3" "$home/.lv2"
lv2_path="$home/.lv2"
case "$format$installed" in
    vst31)
        HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "/usr/lib/vst3/$name.vst3"
        type=VST3 id="$name" ;;
    lv21)
        lv2_path=/usr/lib/lv2
        type=LV2 id="https://kaleidobox.audio/plugins/halcyon-480-levelkeeper" ;;
    vst3)
        cp -R "$artefacts/VST3/$name.vst3" "$home/.vst3/"
        # Ardour takes the scanner's cache only when it is not older than the module, and
        # the scanner stamps it with the module's time in whole seconds: a copy's time has
        # a fraction that would make every cache look stale, so whole seconds it gets.
        find "$home/.vst3" -exec touch -h -d "@$(($(date +%s) - 2))" {} +
        HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$home/.vst3/$name.vst3"
        type=VST3 id="$name" ;;
    lv2)
        cp -R "$artefacts/LV2/$name.lv2" "$home/.lv2/"
        type=LV2 id="https://kaleidobox.audio/plugins/halcyon-480-levelkeeper" ;;
    *) echo "ardour-session: unknown format $format" >&2; exit 2 ;;
esac

one_run() {
    local run=$1 log="$work/run-$1.log"
    set +e
    HOME="$home" LV2_PATH="$lv2_path" \
        SESSION_DIR="$work/session-$run" TRACKS="$tracks" PLUGIN_TYPE="$type" PLUGIN_ID="$id" \
        timeout 600 ardour7-lua scripts/ardour/session.lua > "$log" 2>&1
    echo "$?" > "$work/run-$run.status"
    rm -rf "$work/session-$run"
}
export -f one_run
export work home lv2_path tracks type id

echo "ardour-session: $runs processes, $tracks $format instances each, $jobs at a time"
seq 1 "$runs" | xargs -P "$jobs" -I{} bash -c 'one_run {}'

failed=0 while_adding=0 while_exporting=0 at_close=0
for run in $(seq 1 "$runs"); do
    log="$work/run-$run.log"
    status=$(cat "$work/run-$run.status")
    if [ "$status" != 0 ] || ! grep -q '^closed in' "$log"; then
        failed=$((failed + 1))
        # The step it died in: the last one the log reports finished.
        if ! grep -q '^added ' "$log"; then step="while adding the instances"; while_adding=$((while_adding + 1))
        elif ! grep -q '^exported ' "$log"; then step="while exporting"; while_exporting=$((while_exporting + 1))
        else step="at the close"; at_close=$((at_close + 1)); fi
        echo "run $run ended with status $status $step:"
        grep -v -e 'Ignored format' -e 'checkForUpdates' "$log" | tail -n 5 | sed 's/^/    /'
    fi
done

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }
add=$(cat "$work"/run-*.log | sed -n 's/^added [0-9]* instances in \([0-9]*\) ms$/\1/p' | median)
export_ms=$(cat "$work"/run-*.log | sed -n 's/^exported 10 s in \([0-9]*\) ms.*/\1/p' | median)
memory=$(cat "$work"/run-*.log | sed -n 's/.*peak memory \([0-9]*\) MiB$/\1/p' | median)
close=$(cat "$work"/run-*.log | sed -n 's/^closed in \([0-9]*\) ms$/\1/p' | median)
echo "ardour-session: $failed of $runs processes failed ($while_adding while adding, $while_exporting while exporting, $at_close at the close); median: add $add ms, export $export_ms ms, close $close ms, peak memory $memory MiB"
[ "$failed" = 0 ]
