#!/usr/bin/env bash
# Runs the session-import fuzz target over the seed corpus for a number of seconds. A crash,
# a leak, a hang, a broken tree or a second import that adds something fails the run; the
# input that did it is kept beside the target as crash-*, leak-* or timeout-*.
#
#   tests/fuzz/run-fuzz.sh FUZZ_TARGET [SECONDS]
set -euo pipefail
target=$(realpath "$1")
seconds=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$(dirname "$0")/make-seeds.sh" "$work/seeds"
mkdir -p "$work/corpus"
status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
  -print_final_stats=1 -artifact_prefix="$(dirname "$target")/" \
  "$work/corpus" "$work/seeds" >"$work/log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^Done [0-9]+ runs|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$work/log" || true
if [ $status -ne 0 ]; then
  tail -n 40 "$work/log"
  echo "fuzzing the session import failed (exit $status)" >&2
fi
exit $status
