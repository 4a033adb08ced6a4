#!/usr/bin/env bash
# Renders a folder of audio on a Slurm cluster: one array job whose tasks each render one
# shard of the files (halcyon-render --shard auto), and a job that merges their reports
# once all of them ended. Re-run the same command with --skip-existing after a failed or
# cancelled task: only the missing files are rendered.
#
#   scripts/slurm/render-archive.sh IN OUT [--tasks N] [--cpus-per-task C] [--partition P]
#       [--time T] [--report FILE] [--wait] [halcyon-render options...]
#
# IN is a folder (or a file); OUT the output folder, on storage every node sees. The merged
# report goes to OUT/report.json unless --report says otherwise; the tasks' logs and reports
# to OUT/.halcyon-slurm/. halcyon-render is $HALCYON_RENDER, else the one on PATH, else this
# checkout's build. --wait waits for the merge and exits with its status.
set -euo pipefail

usage() {
    sed -n '7,8p' "$0" | sed 's/^#  *//' >&2
    exit 2
}

[ $# -ge 2 ] || usage
input="$(realpath -m -- "$1")"
output="$(realpath -m -- "$2")"
shift 2

tasks=4 cpus=1 report="" wait="" slurm_options=() render_options=()
while [ $# -gt 0 ]; do
    case "$1" in
        --tasks|--cpus-per-task|--partition|--time|--report)
            [ $# -ge 2 ] || { echo "render-archive: $1 needs a value" >&2; exit 2; }
            case "$1" in
                --tasks) tasks="$2" ;;
                --cpus-per-task) cpus="$2" ;;
                --partition) slurm_options+=(--partition "$2") ;;
                --time) slurm_options+=(--time "$2") ;;
                --report) report="$(realpath -m -- "$2")" ;;
            esac
            shift 2 ;;
        --wait) wait=1; shift ;;
        --shard|--json|--out-dir)
            echo "render-archive: $1 is set for each task by this script" >&2; exit 2 ;;
        *) render_options+=("$1"); shift ;;
    esac
done
for number in "$tasks" "$cpus"; do
    [[ "$number" =~ ^[1-9][0-9]{0,4}$ ]] || { echo "render-archive: --tasks and --cpus-per-task take a whole number from 1" >&2; exit 2; }
done
[ -e "$input" ] || { echo "render-archive: no such input: $input" >&2; exit 2; }

here="$(cd "$(dirname "$0")" && pwd)"
render="${HALCYON_RENDER:-}"
[ -n "$render" ] || render="$(command -v halcyon-render || true)"
[ -n "$render" ] || render="$here/../../build/tools/render/halcyon-render"
[ -x "$render" ] || { echo "render-archive: halcyon-render not found; set HALCYON_RENDER" >&2; exit 2; }
render="$(realpath -- "$render")"

# One folder of shard reports per number of tasks, so a re-run with other tasks never
# merges another split's reports.
work="$output/.halcyon-slurm"
reports="$work/$tasks-tasks"
mkdir -p "$reports"
report="${report:-$output/report.json}"

array=$(sbatch --parsable --job-name=halcyon-render --array="0-$((tasks - 1))" --cpus-per-task="$cpus" \
    --output="$work/render-%A_%a.log" "${slurm_options[@]}" \
    "$here/render-task.sh" "$render" "$reports" "$input" --out-dir "$output" --jobs "$cpus" "${render_options[@]}")
array="${array%%;*}"

merge_options=(--parsable --job-name=halcyon-merge --dependency="afterany:$array" --output="$work/merge-%j.log" "${slurm_options[@]}")
[ -z "$wait" ] || merge_options+=(--wait)
echo "render-archive: array job $array ($tasks tasks of $cpus CPUs) renders $input into $output"
echo "render-archive: the merged report will be $report (task logs in $work)"
status=0
merge=$(sbatch "${merge_options[@]}" "$here/merge-task.sh" "$render" "$report" "$reports" "$tasks") || status=$?
echo "render-archive: merge job ${merge%%;*}"
exit "$status"
