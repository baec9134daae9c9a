#!/usr/bin/env bash
# The digest benchmark: plivanto-cli verify, which compares the disc with the image and
# computes the SHA-256 of what it read in the same pass, against cmp of the image and the disc
# file and sha256sum of the disc file, the two passes a user would make by hand. Nothing here
# is a test: every figure is measured, none is checked.
#
#   bench/run-digest-bench.sh
#
# Makes an image of random bytes ($PLIVANTO_BENCH_DIGEST_MB MiB, default 1024) in
# $PLIVANTO_BENCH_DIR (default /var/tmp/plivanto-bench), burns it to a virtual BD-RE, then
# $PLIVANTO_BENCH_PAIRS rounds (5) of verify, cmp and sha256sum, the files in the page cache;
# medians of wall time, MB/s, CPU seconds per GiB and peak resident memory, and the ratio to
# cmp. Builds a Release tree in $PLIVANTO_BENCH_BUILD (default build-bench). Needs GNU time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${PLIVANTO_BENCH_DIR:-/var/tmp/plivanto-bench}
build=${PLIVANTO_BENCH_BUILD:-$root/build-bench}
pairs=${PLIVANTO_BENCH_PAIRS:-5}
mib=${PLIVANTO_BENCH_DIGEST_MB:-1024}

"$root/tools/install-deps.sh" cmake ninja-build g++ libcli11-dev libssl-dev time
echo "== build ($build)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIVANTO_WINDOW=OFF \
    -DPLIVANTO_BENCH=ON >/dev/null
ninja -C "$build" -j "${PLIVANTO_JOBS:-2}" plivanto-cli >/dev/null
cli=$build/cli/plivanto-cli

mkdir -p "$work"
work=$(cd "$work" && pwd)
img=$work/digest-img.iso
disc=$work/digest-disc.img
runs=$work/digest-runs.txt
: >"$runs"
trap 'rm -f "$disc" "$disc.state"' EXIT

echo "== image of $mib MiB"
if [ "$(stat -c %s "$img" 2>/dev/null || echo 0)" != $((mib * 1048576)) ]; then
    head -c $((mib * 1048576)) /dev/urandom >"$img"
fi
rm -f "$disc" "$disc.state"
"$cli" --drive "virtual:bd-re:$disc" burn "$img" >/dev/null
sync
cat "$img" "$disc" >/dev/null

# measure NAME COMMAND...: one line "NAME wall user sys maxrss_kb" in the runs file
measure() {
    local name=$1
    shift
    if ! /usr/bin/time -o "$work/time.txt" -f "%e %U %S %M" "$@" >"$work/out.txt" 2>&1; then
        echo "$name failed:" >&2
        tail -20 "$work/out.txt" >&2
        exit 1
    fi
    echo "$name $(tail -1 "$work/time.txt")" >>"$runs"
}

echo "== $pairs rounds"
want=$(sha256sum "$img" | cut -c1-64)
for ((i = 1; i <= pairs; i++)); do
    measure verify "$cli" --drive "virtual:bd-re:$disc" verify "$img"
    grep -qx "SHA-256 read from the disc: $want" "$work/out.txt" ||
        { echo "verify gave another digest" >&2; exit 1; }
    measure cmp cmp "$img" "$disc"
    measure sha256sum sha256sum "$disc"
    echo "   round $i done"
done

echo
echo "Machine: $(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo), $(nproc) cores," \
    "Linux $(uname -r)"
echo "Run on $(date -u '+%Y-%m-%d %H:%M UTC'); $mib MiB, medians of $pairs runs, files in the page cache."
echo
awk -v gib="$(awk -v m="$mib" 'BEGIN {print m / 1024}')" '
function median(list, n,    v, i, j, t) {
    split(list, v, " ")
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) {
            t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
        }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
{ walls[$1] = walls[$1] " " $2; cpus[$1] = cpus[$1] " " ($3 + $4); rss[$1] = rss[$1] " " $5; count[$1]++ }
function row(label, name,    wall) {
    wall = median(walls[name], count[name])
    printf "  %-30s %8.2f %9.1f %10.2f %12.1f %9.2f\n", label, wall, gib * 1073.741824 / wall,
        median(cpus[name], count[name]) / gib, median(rss[name], count[name]) / 1024,
        wall / median(walls["cmp"], count["cmp"])
    return wall
}
END {
    printf "  %-30s %8s %9s %10s %12s %9s\n", "", "wall s", "MB/s", "CPU s/GiB", "peak RSS MiB", "wall/cmp"
    v = row("plivanto-cli verify (+SHA-256)", "verify")
    c = row("cmp", "cmp")
    s = row("sha256sum", "sha256sum")
    printf "  %-30s %8.2f %9.1f %10s %12s %9.2f\n", "cmp + sha256sum", c + s, gib * 1073.741824 / (c + s), "", "", (c + s) / c
    printf "\nGoal\n  verify with its digest / cmp alone (at most 1.00)  %.2f  %s\n", v / c, v <= c ? "met" : "NOT met"
}' "$runs"
