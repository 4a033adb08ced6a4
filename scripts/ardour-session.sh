#!/usr/bin/env bash
# Runs the plug-in in Debian's Ardour 7 the way a session uses it: a headless
# session (dummy audio backend) with one instance per track, a 10 s export and
# the close, in many fresh processes. Counts the processes that did not end
# cleanly (an abort at teardown shows here) and prints the median figures.
# --format none runs the same session without any plug-in: the baseline that
# shows what Ardour does on its own.
#
# Usage: scripts/ardour-session.sh [--format vst3|lv2|none] [--runs N] [--tracks N] [--jobs N] [--installed]
# Installs Ardour and builds the plug-in when needed. Every process gets a private
# home (HOME and the XDG configuration, cache, data and state folders), so nothing
# of the user's Ardour or plug-in settings is read or touched. With --installed it
# uses the plug-in the package installed in /usr/lib/vst3 and /usr/lib/lv2, found
# where Ardour looks by default, and builds nothing.
#
# Ardour's AVX-512 mixing is masked (see scripts/ardour/environment.sh). A process
# that still dies is run once more only when its core dump shows none of our
# binaries on the crashing thread; the script prints that thread's libraries.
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
        *) echo "usage: scripts/ardour-session.sh [--format vst3|lv2|none] [--runs N] [--tracks N] [--jobs N] [--installed]" >&2; exit 2 ;;
    esac
done

scripts/install-deps.sh ardour gdb
# shellcheck source=scripts/ardour/environment.sh
. scripts/ardour/environment.sh
build_dir="${HALCYON_BUILD_DIR:-build}"
[ -n "${HALCYON_SKIP_BUILD:-}${installed}" ] || [ "$format" = none ] || scripts/build.sh HalcyonLevelkeeper_VST3 HalcyonLevelkeeper_LV2

name="KX Halcyon 480 Levelkeeper"
artefacts="$(pwd)/$build_dir/HalcyonLevelkeeper_artefacts/Release"
work=$(mktemp -d /tmp/halcyon-ardour-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Ardour finds VST3 plug-ins in ~/.vst3 through the index its scanner writes, and
# LV2 plug-ins on LV2_PATH. The home is made and scanned once.
template="$work/home"
mapfile -t template_env < <(private_home "$template")
mkdir -p "$template/.vst3" "$template/.lv2"
lv2_path="$template/.lv2"
scan() { env "${template_env[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$1"; }
case "$format$installed" in
    vst31)
        scan "/usr/lib/vst3/$name.vst3"
        type=VST3 id="$name" ;;
    lv21)
        lv2_path=/usr/lib/lv2
        type=LV2 id="https://kaleidobox.audio/plugins/halcyon-480-levelkeeper" ;;
    vst3)
        cp -R "$artefacts/VST3/$name.vst3" "$template/.vst3/"
        # Ardour takes the scanner's cache only when it is not older than the module, and
        # the scanner stamps it with the module's time in whole seconds: a copy's time has
        # a fraction that would make every cache look stale, so whole seconds it gets.
        find "$template/.vst3" -exec touch -h -d "@$(($(date +%s) - 2))" {} +
        scan "$template/.vst3/$name.vst3"
        type=VST3 id="$name" ;;
    lv2)
        cp -R "$artefacts/LV2/$name.lv2" "$template/.lv2/"
        type=LV2 id="https://kaleidobox.audio/plugins/halcyon-480-levelkeeper" ;;
    none*) type=none id= ;;
    *) echo "ardour-session: unknown format $format" >&2; exit 2 ;;
esac

# One process with configuration, data and state folders of its own and a copy of the
# scanned cache, and a core dump in its own folder should it die. HOME stays the
# template, whose ~/.vst3 the cache's index names.
one_attempt() {
    local run=$1 attempt=$2 folder="$work/run-$1"
    rm -rf "$folder"
    mkdir -p "$folder"
    local -a home_env
    mapfile -t home_env < <(private_home "$folder")
    cp -a "$template/cache/." "$folder/cache/"
    home_env[0]="HOME=$template"
    set +e
    # The braces take bash's own "Aborted" line: the log and the summary say it.
    { (cd "$folder" && ulimit -c unlimited && exec env "${home_env[@]}" LV2_PATH="$lv2_path" \
        SESSION_DIR="$folder/session" TRACKS="$tracks" PLUGIN_TYPE="$type" PLUGIN_ID="$id" \
        timeout 600 ardour7-lua "$OLDPWD/scripts/ardour/session.lua") > "$work/run-$run.log" 2>&1; } 2>/dev/null
    echo "$?" > "$work/run-$run.status"
    set -e
    cp "$work/run-$run.log" "$work/run-$run.attempt-$attempt.log"
}

# Whether the last attempt of a run ended cleanly.
ended_cleanly() { [ "$(cat "$work/run-$1.status")" = 0 ] && grep -q '^closed in' "$work/run-$1.log"; }

one_run() {
    local run=$1 folder="$work/run-$1"
    one_attempt "$run" 1
    if ! ended_cleanly "$run"; then
        local core libraries=""
        # Ardour works in the session's folder, so the core file may be there.
        core=$(find "$folder" \( -name core -o -name 'core.[0-9]*' \) -type f | head -n 1)
        [ -z "$core" ] || libraries=$(crash_libraries /usr/lib/ardour7/luasession "$core")
        {
            echo "run $run: first attempt ended with status $(cat "$work/run-$run.status")"
            if [ -z "$core" ]; then
                echo "    no core dump to read (core_pattern: $(cat /proc/sys/kernel/core_pattern)); not run again"
            elif [ -z "$libraries" ]; then
                echo "    gdb could not read the core dump; not run again"
            else
                echo "    libraries on the crashing thread:"
                sed 's/^/        /' <<< "$libraries"
            fi
        } > "$work/run-$run.crash"
        if [ -n "$libraries" ] && ! grep -q 'Halcyon' <<< "$libraries"; then
            echo "    none of them ours: Ardour's own fault, run once more" >> "$work/run-$run.crash"
            echo 1 > "$work/run-$run.retried"
            one_attempt "$run" 2
        fi
    fi
    rm -rf "$folder"
}
export -f one_attempt one_run ended_cleanly private_home crash_libraries
export work template lv2_path tracks type id

echo "ardour-session: $runs processes, $tracks $format instances each, $jobs at a time"
seq 1 "$runs" | xargs -P "$jobs" -I{} bash -c 'one_run {}'

failed=0 while_adding=0 while_exporting=0 at_close=0
retried=0
for run in $(seq 1 "$runs"); do
    log="$work/run-$run.log"
    status=$(cat "$work/run-$run.status")
    [ ! -f "$work/run-$run.crash" ] || sed 's/^/  /' "$work/run-$run.crash"
    [ ! -f "$work/run-$run.retried" ] || retried=$((retried + 1))
    if ! ended_cleanly "$run"; then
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
add=$(cat "$work"/run-*[0-9].log | sed -n 's/^added [0-9]* instances in \([0-9]*\) ms$/\1/p' | median)
export_ms=$(cat "$work"/run-*[0-9].log | sed -n 's/^exported 10 s in \([0-9]*\) ms.*/\1/p' | median)
memory=$(cat "$work"/run-*[0-9].log | sed -n 's/.*peak memory \([0-9]*\) MiB$/\1/p' | median)
close=$(cat "$work"/run-*[0-9].log | sed -n 's/^closed in \([0-9]*\) ms$/\1/p' | median)
echo "ardour-session: ARDOUR_FPU_FLAGS=${ARDOUR_FPU_FLAGS:-unset}; $retried of $runs processes died in Ardour's own code and were run again"
echo "ardour-session: $failed of $runs processes failed ($while_adding while adding, $while_exporting while exporting, $at_close at the close); median: add $add ms, export $export_ms ms, close $close ms, peak memory $memory MiB"
[ "$failed" = 0 ]
