#!/usr/bin/env bash
# The several-recorder benchmark: one 1 GiB image burned to four virtual BD-R held at 12x,
# by four separate plivanto-cli burn processes and, where plivanto-cli takes several --drive,
# by one `plivanto-cli burn IMAGE --drive A --drive B --drive C --drive D`, both under the load
# of bench/run-bench.sh; one table at the end. Nothing here is a test: every figure is
# measured, none is checked.
#
#   bench/run-multi-bench.sh
#
# - Makes a 1 GiB image of random bytes in $PLIVANTO_BENCH_DIR (default
#   /var/tmp/plivanto-bench) and copies it, with the four disc files, to memory
#   ($PLIVANTO_BENCH_MEMDIR, /dev/shm), as a real recorder's disc is not on the host's disk.
# - The recorders hold 12x (PLIVANTO_VIRTUAL_PACE=53946) with a 4 MiB buffer. Each round
#   burns with the four processes, then with the one, while two processes keep both cores busy
#   and a third writes a large file to the disk; $PLIVANTO_BENCH_PAIRS rounds (2).
# - Per drive, the worst of the rounds: the average speed as a share of 12x and the lowest
#   buffer fill (what plivanto-cli --json tells; 0% means the buffer ran empty); per side, the
#   median CPU seconds (user + sys, all processes) per GiB written. Every disc file is
#   compared with the image.
# Uses $PLIVANTO_CLI when set, else builds a Release tree in $PLIVANTO_BENCH_BUILD (default
# build-bench). Needs GNU time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${PLIVANTO_BENCH_DIR:-/var/tmp/plivanto-bench}
rounds=${PLIVANTO_BENCH_PAIRS:-2}
GiB=1073741824
drives=(1 2 3 4)
export PLIVANTO_VIRTUAL_PACE=53946 PLIVANTO_VIRTUAL_DRIVE=none
# shellcheck source=bench/bench-common.sh
. "$root/bench/bench-common.sh"

bench_cli "$root"

mkdir -p "$work"
work=$(cd "$work" && pwd)
runs=$work/multi-runs.txt
: >"$runs"
mem=${PLIVANTO_BENCH_MEMDIR:-/dev/shm}
[ -d "$mem" ] && [ -w "$mem" ] || mem=$work

img=$work/img1g.iso
if [ "$(stat -c %s "$img" 2>/dev/null || echo 0)" != $GiB ]; then
    echo "== image"
    head -c $GiB /dev/urandom >"$img"
fi
image=$mem/plivanto-multi-img1g.iso
cp "$img" "$image"

disc() { echo "$mem/plivanto-multi-disc$1.img"; }
clear_discs() {
    for d in "${drives[@]}"; do
        rm -f "$(disc "$d")" "$(disc "$d").state"
    done
}
check_discs() {
    for d in "${drives[@]}"; do
        cmp -s "$image" "$(disc "$d")" || { echo "disc $d differs from the image" >&2; exit 1; }
    done
}
cleanup() {
    stop_loads
    rm -f "$image" "$work/load.bin" "$mem"/plivanto-multi-disc*
}

# figures SIDE ROUND FIRST OUTPUT: a line "SIDE ROUND DRIVE KBS FILL" per drive, numbered from
# FIRST, from the result of plivanto-cli --json (its drives in order when it burned several):
# KB/s of 1024 bytes, the lowest fill in percent (-1 when the drive did not tell).
figures() {
    python3 - "$@" >>"$runs" <<'PY'
import json, sys
side, rnd, first, path = sys.argv[1:5]
objects = [json.loads(line) for line in open(path) if line.startswith("{")]
result = [o for o in objects if o.get("type") == "result"][-1]
for i, d in enumerate(result.get("drives") or [result]):
    kbs, fill = d.get("average_speed_kbs"), d.get("min_buffer_fill")
    print(side, rnd, int(first) + i, 0 if kbs is None else kbs, -1 if fill is None else fill)
PY
}

# cpu SIDE ROUND TIME_FILE...: "SIDE-cpu ROUND CPU_SECONDS" summed over the processes.
cpu() {
    local side=$1 round=$2
    shift 2
    echo "$side-cpu $round $(awk '{ s += $2 + $3 } END { print s }' "$@")" >>"$runs"
}

separate() {
    local pids=() d
    clear_discs
    for d in "${drives[@]}"; do
        /usr/bin/time -o "$work/multi-time$d.txt" -f "%e %U %S" \
            "$cli" --json --drive "virtual:bd-r:$(disc "$d")" burn "$image" \
            >"$work/multi-out$d.txt" 2>&1 &
        pids+=($!)
    done
    for d in "${drives[@]}"; do
        wait "${pids[d - 1]}" || { echo "burn $d failed:" >&2; tail -5 "$work/multi-out$d.txt" >&2; exit 1; }
    done
    check_discs
    for d in "${drives[@]}"; do
        figures separate "$1" "$d" "$work/multi-out$d.txt"
    done
    cpu separate "$1" "$work"/multi-time[0-9].txt
}

# plivanto-cli's parser refuses a second --drive where it takes one drive only.
takes_several() {
    local said
    said=$("$cli" --drive a --drive b drives 2>&1 || true)
    [[ $said != *"At Most"* ]]
}

together() {
    local args=() d
    clear_discs
    for d in "${drives[@]}"; do
        args+=(--drive "virtual:bd-r:$(disc "$d")")
    done
    if ! /usr/bin/time -o "$work/multi-time.txt" -f "%e %U %S" \
        "$cli" --json burn "$image" "${args[@]}" >"$work/multi-out.txt" 2>&1; then
        echo "the burn to four drives failed:" >&2
        tail -5 "$work/multi-out.txt" >&2
        exit 1
    fi
    check_discs
    figures together "$1" 1 "$work/multi-out.txt"
    cpu together "$1" "$work/multi-time.txt"
}

start_loads
trap cleanup EXIT
for ((i = 1; i <= rounds; i++)); do
    echo "== round $i: four plivanto-cli processes"
    separate "$i"
    if takes_several; then
        echo "== round $i: one plivanto-cli burn to four drives"
        together "$i"
    else
        echo "== round $i: one burn to four drives skipped: plivanto-cli takes one --drive"
    fi
done
cleanup

bench_machine "$work" "the worst of $rounds rounds per drive."
awk -v rounds="$rounds" -v gib=${#drives[@]} '
function median(list, n,    v, i, j, t) {
    split(list, v, " ")
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) {
            t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
        }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
$1 ~ /-cpu$/ { side = substr($1, 1, length($1) - 4); cpus[side] = cpus[side] " " $3; ncpu[side]++; next }
{
    key = $1 " " $3
    pct = 100 * $4 * 1024 / 53946000
    if (!(key in speed) || pct < speed[key]) speed[key] = pct
    if (!(key in fill) || $5 < fill[key]) fill[key] = $5
    if ($5 == 0) dry[key]++
    if ($5 < 0) unknown[key]++
    seen[$1] = 1
}
function side_rows(side, label,    d, key) {
    if (!(side in seen)) {
        printf "  %-32s (not run: plivanto-cli takes one --drive)\n", label
        return
    }
    for (d = 1; d <= gib; d++) {
        key = side " " d
        printf "  %-32s %5d %12.1f%% %15s %12d\n", d == 1 ? label : "", d, speed[key],
            key in unknown ? "unknown" : fill[key] "%", dry[key] + 0
        if (speed[key] < 98) slow[side]++
        if (dry[key] > 0) dried[side]++
    }
    printf "  %-32s %s %.2f\n", "", "CPU seconds per GiB written:", median(cpus[side], ncpu[side]) / gib
}
END {
    print "Four virtual BD-R held at 12x (53,946 kB/s), 4 MiB drive buffers, one 1 GiB image in"
    print "memory, two busy processes and a large file being written meanwhile"
    printf "  %-32s %5s %13s %16s %12s\n", "", "drive", "speed of 12x", "min buffer fill",
        "runs empty"
    side_rows("separate", "four plivanto-cli burn processes")
    side_rows("together", "one plivanto-cli burn, 4 drives")
    print ""
    print "Goals (every drive at least 98% of 12x, no buffer run empty)"
    for (s in seen)
        printf "  %-32s %s\n", s == "separate" ? "four processes" : "one process",
            (slow[s] + dried[s]) == 0 ? "met" : "NOT met"
}' "$runs"
