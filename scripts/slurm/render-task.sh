#!/bin/sh
# One task of render-archive.sh's array job: its shard of the batch, with its report.
# Arguments: halcyon-render, the shard reports' folder, then halcyon-render's own arguments.
set -eu
render="$1"
reports="$2"
shift 2
exec "$render" "$@" --shard auto --json "$reports/shard-$SLURM_ARRAY_TASK_ID.json"
