#!/usr/bin/env bash
# Runs one fuzz target over its seed corpus for a number of seconds: the session import
# (iso_import_fuzz, seeds from make-iso-seeds.sh), the drive queries over scripted replies
# (drive_reply_fuzz, seeds from make_reply_seeds beside it) or the virtual recorder's state
# file loader (state_file_fuzz, seeds from make_state_seeds beside it). A crash, a leak, a hang or a
# broken rule of the target fails the run; the input that did it is kept beside the target as
# crash-*, leak-* or timeout-*. Prints the executions and the coverage reached.
#
#   tests/fuzz/run-fuzz.sh FUZZ_TARGET [SECONDS]
set -euo pipefail
target=$(realpath "$1")
seconds=${2:-60}
name=$(basename "$target")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $name in
iso_import_fuzz)
  "$(dirname "$0")/make-iso-seeds.sh" "$work/seeds"
  max_len=262144
  ;;
drive_reply_fuzz)
  "$(dirname "$target")/make_reply_seeds" "$work/seeds"
  max_len=16384
  ;;
state_file_fuzz)
  "$(dirname "$target")/make_state_seeds" "$work/seeds"
  max_len=4096
  ;;
*)
  echo "no seeds known for $name" >&2
  exit 2
  ;;
esac
mkdir -p "$work/corpus"
status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
  -print_final_stats=1 -artifact_prefix="$(dirname "$target")/" \
  "$work/corpus" "$work/seeds" >"$work/log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^Done [0-9]+ runs|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$work/log" || true
if [ $status -ne 0 ]; then
  tail -n 40 "$work/log"
  echo "fuzzing $name failed (exit $status)" >&2
fi
exit $status
