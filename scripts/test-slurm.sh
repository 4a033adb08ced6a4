#!/usr/bin/env bash
# Tests halcyon-render on a real Slurm cluster of this one machine: installs Debian's Slurm
# and MUNGE, starts munged, slurmctld and slurmd with a configuration in a temporary folder
# (the node's own CPU count and memory), and stops them by their PIDs at the end, also after
# a failure or Ctrl-C. It renders a folder of mixed formats through
# scripts/slurm/render-archive.sh with 4 tasks and checks the merged report and that every
# output equals a single-process render bit for bit; cancels one array task mid-way and
# checks that a re-run with --skip-existing renders exactly the missing files and leaves no
# temporary file; and checks the one-line refusals of a bad --shard. Needs root (it starts
# the daemons); CI runs it as root.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
    echo "test-slurm: needs root, as it starts Slurm's daemons (CI runs it as root)" >&2
    exit 1
fi

scripts/install-deps.sh munge slurmctld slurmd slurm-client jq
scripts/build.sh halcyon-render

build_dir="${HALCYON_BUILD_DIR:-build}"
export HALCYON_RENDER="$(realpath "$build_dir/tools/render/halcyon-render")"
work="$(mktemp -d /tmp/halcyon-slurm.XXXXXX)"
chmod 700 "$work"
pids=()
stop_daemons() {
    local status=$?
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ "$status" -ne 0 ] && [ -d "$work" ]; then
        for log in "$work"/*.log; do
            [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; } >&2
        done
    fi
    rm -rf "$work"
    exit "$status"
}
trap stop_daemons EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "test-slurm: FAILED: $*" >&2
    exit 1
}

# --- the cluster: one node, this machine --------------------------------------------------
mkdir -p "$work/state" "$work/spool"
head -c 1024 /dev/urandom > "$work/munge.key"
chmod 600 "$work/munge.key"
/usr/sbin/munged --foreground --force --socket="$work/munge.socket" --key-file="$work/munge.key" \
    --pid-file="$work/munged.pid" --log-file="$work/munged.log" --seed-file="$work/munged.seed" 2> "$work/munged-stderr.log" &
pids+=($!)

node="$(hostname -s)"
memory=$(( $(awk '/MemTotal/ { print $2 }' /proc/meminfo) / 1024 - 256 ))
export SLURM_CONF="$work/slurm.conf"
cat > "$SLURM_CONF" <<CONF
ClusterName=halcyon-test
SlurmctldHost=$node
SlurmctldPort=16817
SlurmdPort=16818
AuthType=auth/munge
AuthInfo=socket=$work/munge.socket
CryptoType=crypto/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
KillWait=5
NodeName=$node CPUs=$(nproc) RealMemory=$memory State=UNKNOWN
PartitionName=render Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF

for i in $(seq 50); do [ -S "$work/munge.socket" ] && break; sleep 0.1; done
/usr/sbin/slurmctld -D -f "$SLURM_CONF" > "$work/slurmctld-stderr.log" 2>&1 &
pids+=($!)
/usr/sbin/slurmd -D -f "$SLURM_CONF" > "$work/slurmd-stderr.log" 2>&1 &
pids+=($!)
for i in $(seq 120); do
    [ "$(sinfo -h -o %t 2>/dev/null)" = "idle" ] && break
    [ "$i" -lt 120 ] || fail "the node never became idle"
    sleep 0.5
done
echo "test-slurm: cluster up: $(sinfo -h -o '%P %D node(s) %c CPUs %t')"

# --- a folder of mixed formats, rendered on the cluster and in one process ----------------
in="$work/archive"
mkdir -p "$in"
for i in $(seq 1 40); do
    case $((i % 4)) in
        0) extension=wav ;;
        1) extension=flac ;;
        2) extension=aiff ;;
        3) extension=ogg ;;
    esac
    sox -n -r 48000 -c $((1 + i % 2)) "$in/take $i.$extension" synth 0.$((2 + i % 7)) pinknoise vol 0.$((3 + i % 5)) 2>/dev/null
done

"$HALCYON_RENDER" "$in" --out-dir "$work/single" --portable --jobs 2 --set INPUT=-25 > /dev/null
scripts/slurm/render-archive.sh "$in" "$work/out" --tasks 4 --wait --portable --set INPUT=-25 \
    || fail "render-archive.sh did not complete"
report="$work/out/report.json"
[ "$(jq '.files | length' "$report")" -eq 40 ] || fail "the merged report does not list 40 files"
[ "$(jq '[.files[].input] | unique | length' "$report")" -eq 40 ] || fail "a file is listed twice"
[ "$(jq '.totals.rendered' "$report")" -eq 40 ] || fail "not every file was rendered"
[ "$(jq -r '.complete' "$report")" = "true" ] || fail "the merged report is not complete"
[ "$(jq -r '[.files[].codePath] | unique | join(",")' "$report")" = "baseline" ] || fail "--portable did not run the baseline path"
for file in "$work/single"/*; do
    cmp -s "$file" "$work/out/$(basename "$file")" || fail "$(basename "$file") differs from the single-process render"
done
echo "test-slurm: 40 files on 4 tasks: one report, every output equal to a single-process render"

# --- a task cancelled mid-way, and the re-run that finishes the job -----------------------
long="$work/long"
mkdir -p "$long"
for i in $(seq 1 12); do
    sox -n -r 48000 -c 2 "$long/part $i.wav" synth 20 pinknoise vol 0.5 2>/dev/null
done
# Block size 1 makes each file take seconds, so that a task is caught with work left.
scripts/slurm/render-archive.sh "$long" "$work/resumed" --tasks 4 --block 1 --portable > "$work/submitted.log"
array="$(sed -n 's/^render-archive: array job \([0-9]*\) .*/\1/p' "$work/submitted.log")"
cancelled=
for i in $(seq 600); do
    for log in "$work/resumed/.halcyon-slurm/render-${array}_"*.log; do
        [ -f "$log" ] || continue
        task="${log##*_}"
        task="${task%.log}"
        if grep -q '^ok ' "$log" && [ "$(squeue -h -j "${array}_$task" -o %t 2>/dev/null)" = "R" ]; then
            scancel "${array}_$task"
            cancelled="$task"
            break 2
        fi
    done
    sleep 0.2
done
[ -n "$cancelled" ] || fail "no task was caught mid-way"
for i in $(seq 600); do
    [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
    sleep 0.5
done
[ "$(jq -r '.complete' "$work/resumed/report.json")" = "false" ] || fail "the job with a cancelled task was reported complete"
[ -z "$(find "$work/resumed" -name '.*.partial*' -o -name '.*.tmp')" ] || fail "the cancelled task left a temporary file"
missing=$(( 12 - $(find "$work/resumed" -maxdepth 1 -name '*.wav' | wc -l) ))
[ "$missing" -gt 0 ] || fail "the cancelled task had no file left to render"
echo "test-slurm: task $cancelled of job $array cancelled with $missing files to go"

scripts/slurm/render-archive.sh "$long" "$work/resumed" --tasks 4 --wait --block 1 --portable --skip-existing \
    || fail "the re-run did not complete"
report="$work/resumed/report.json"
[ "$(jq -r '.complete' "$report")" = "true" ] || fail "the re-run's report is not complete"
[ "$(jq '.totals.rendered' "$report")" -eq "$missing" ] || fail "the re-run rendered $(jq '.totals.rendered' "$report") files, not the $missing missing"
[ "$(jq '.totals.skipped' "$report")" -eq $((12 - missing)) ] || fail "the re-run did not keep the files already rendered"
[ "$(find "$work/resumed" -maxdepth 1 -name '*.wav' | wc -l)" -eq 12 ] || fail "not every file is rendered"
[ -z "$(find "$work/resumed" -name '.*.partial*' -o -name '.*.tmp')" ] || fail "a temporary file is left"
echo "test-slurm: the re-run rendered the $missing missing files and kept the rest"

# --- refusals -------------------------------------------------------------------------------
for shard in 4/4 1/0 x/2 auto; do
    set +e
    message="$(env -u SLURM_ARRAY_TASK_ID -u JOB_COMPLETION_INDEX "$HALCYON_RENDER" "$in" --out-dir "$work/refused" --shard "$shard" 2>&1)"
    status=$?
    set -e
    [ "$status" -eq 2 ] || fail "--shard $shard exited $status, not 2"
    [ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] || fail "--shard $shard said more than one line: $message"
done
[ ! -e "$work/refused" ] || fail "a refused run wrote its output folder"
echo "test-slurm: passed"
