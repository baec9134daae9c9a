#!/usr/bin/env bash
# The read benchmark: plivanto-cli read of a 1 GiB disc beside dd of the same file, on this
# machine; one table at the end. Nothing here is a test: every figure is measured, none is
# checked (the goal: read within 1.25x of dd).
#
#   bench/run-read-bench.sh
#
# - Makes a 1 GiB image of random bytes in $PLIVANTO_BENCH_DIR (default
#   /var/tmp/plivanto-bench) and serves it as a pressed BD (virtual:bd-rom:IMAGE), so that the
#   recorder reads the very file that dd reads.
# - Alternates `plivanto-cli read OUT` (which ends with the image's SHA-256, a second pass over
#   OUT) with `dd bs=64k` of the image into a file and with dd piped through sha256sum (the
#   same work by hand) and with `openssl dgst -sha256` of the image (the digest alone, from
#   the library the read uses), $PLIVANTO_BENCH_PAIRS rounds (5), the image in the page cache
#   and each output absent and the previous one on the disk; medians of wall time, MB/s, CPU
#   seconds and the ratio to dd.
# Uses $PLIVANTO_CLI when set, else builds a Release tree in $PLIVANTO_BENCH_BUILD (default
# build-bench). Needs GNU time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${PLIVANTO_BENCH_DIR:-/var/tmp/plivanto-bench}
pairs=${PLIVANTO_BENCH_PAIRS:-5}
GiB=1073741824
mkdir -p "$work"

# shellcheck source=bench/bench-common.sh
. "$root/bench/bench-common.sh"
bench_cli "$root"

img=$work/img1g.iso
if [ "$(stat -c %s "$img" 2>/dev/null || echo 0)" != $GiB ]; then
    echo "== image"
    head -c $GiB /dev/urandom >"$img"
fi
runs=$work/read-runs.txt
: >"$runs"

prepare() {
    rm -f "$work"/read.out "$work"/read.out.map "$work"/dd.out
    sync
}

# measure NAME COMMAND...: one line "NAME wall user sys" in the runs file
measure() {
    local name=$1
    shift
    prepare
    if ! /usr/bin/time -o "$work/time.txt" -f "%e %U %S" "$@" >"$work/out.txt" 2>&1; then
        echo "$name failed:" >&2
        tail -20 "$work/out.txt" >&2
        exit 1
    fi
    echo "$name $(tail -1 "$work/time.txt")" >>"$runs"
}

echo "== 1 GiB from the page cache, $pairs rounds"
cat "$img" >/dev/null
for _ in $(seq "$pairs"); do
    measure read "$cli" --drive "virtual:bd-rom:$img" read "$work/read.out"
    measure dd dd if="$img" of="$work/dd.out" bs=64k status=none
    measure dd+sha256sum sh -c "dd if='$img' bs=64k status=none | tee '$work/dd.out' | sha256sum"
    measure libcrypto-sha openssl dgst -sha256 "$img"
done
prepare

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ddwall=$(awk '$1 == "dd" { print $2 }' "$runs" | median)
printf '\n%-14s %9s %9s %9s %8s\n' run "wall s" "MB/s" "cpu s" "x dd"
for name in read dd dd+sha256sum libcrypto-sha; do
    wall=$(awk -v n="$name" '$1 == n { print $2 }' "$runs" | median)
    cpu=$(awk -v n="$name" '$1 == n { print $3 + $4 }' "$runs" | median)
    awk -v n="$name" -v w="$wall" -v c="$cpu" -v d="$ddwall" -v b=$GiB \
        'BEGIN { printf "%-14s %9.2f %9.0f %9.2f %8.2f\n", n, w, b / w / 1e6, c, w / d }'
done
