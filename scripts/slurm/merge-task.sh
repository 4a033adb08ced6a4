#!/bin/sh
# render-archive.sh's last job: one report from the shards' reports, once every task ended
# (a shard without a report is named as missing, and the job then exits 1).
# Arguments: halcyon-render, the merged report, the shard reports' folder, the number of shards.
set -eu
render="$1"
report="$2"
reports="$3"
tasks="$4"
set --
i=0
while [ "$i" -lt "$tasks" ]; do
    [ ! -f "$reports/shard-$i.json" ] || set -- "$@" "$reports/shard-$i.json"
    i=$((i + 1))
done
if [ $# -eq 0 ]; then
    echo "render-archive: no task of the job wrote its report (see the task logs in $reports)" >&2
    exit 1
fi
exec "$render" --merge-reports "$report" "$@"
