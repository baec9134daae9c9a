#!/usr/bin/env bash
# The data-disc benchmark: plivanto-cli mkiso side by side with genisoimage and xorriso on a
# tree of 20,000 files, the writer's layout of 200,000 entries in memory, and a burn of the
# tree to a virtual BD-R at 12x beside the load of bench/run-bench.sh. Nothing here is a test:
# every figure is measured, none is checked. bench/run-bench.sh runs it at its end.
#
#   bench/run-data-bench.sh
#
# - Makes the tree once under $PLIVANTO_BENCH_DIR/data (bench/make-tree.py: 20,000 files of
#   mixed sizes, 1.3 GB, in 320 folders; the same names and sizes every time).
# - Writes it to an image file with `plivanto-cli mkiso` (Joliet on, its default),
#   `genisoimage -R -J` and `xorriso -as mkisofs -R -J`, one after the other, each once with
#   the tree cold (the page cache dropped before the run; only as root, else every run is
#   warm) and once warm (right after); wall time, CPU time (user + sys), peak resident memory.
# - plivanto-layout-bench: the layout of 200,000 entries (plain, Joliet, UDF, both) and the
#   generator's metadata, best of five.
# - Burns the tree, cold, with the burn engine (plivanto-buffer-bench FOLDER: the layout, then
#   the burn, as plivanto-cli burn-files does) to a virtual BD-R that holds 12x with a 4 MiB
#   drive buffer and the 32 MiB cache, the disc file in memory, on an idle machine and while
#   two processes keep both cores busy and a third writes 2 GiB files to the disk the tree is
#   read from.
# Builds a Release tree in $PLIVANTO_BENCH_BUILD (default build-bench). Needs GNU time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${PLIVANTO_BENCH_DIR:-/var/tmp/plivanto-bench}
build=${PLIVANTO_BENCH_BUILD:-$root/build-bench}
files=${PLIVANTO_BENCH_FILES:-20000}

"$root/tools/install-deps.sh" cmake ninja-build g++ libcli11-dev libssl-dev time genisoimage xorriso python3
echo "== build ($build)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIVANTO_WINDOW=OFF \
    -DPLIVANTO_BENCH=ON >/dev/null
ninja -C "$build" -j "${PLIVANTO_JOBS:-2}" plivanto-cli plivanto-buffer-bench \
    plivanto-latency-probe plivanto-layout-bench >/dev/null
cli=$build/cli/plivanto-cli
bufbench=$build/bench/plivanto-buffer-bench
probe=$build/bench/plivanto-latency-probe
layout=$build/bench/plivanto-layout-bench

mkdir -p "$work"
work=$(cd "$work" && pwd)
data=$work/data
runs=$work/data-runs.txt
: >"$runs"

echo "== tree of $files files"
if [ "$(cat "$work/data.made" 2>/dev/null)" != "$files" ]; then
    rm -rf "$data"
    mkdir -p "$data"
    python3 "$root/bench/make-tree.py" "$data/tree" "$files"
    echo "$files" >"$work/data.made"
fi
echo "tree $(find "$data/tree" -type f | wc -l) $(du -sb "$data/tree" | cut -f1)" >>"$runs"

# Cold: nothing of the tree in the page cache, its folders and inodes included.
cache=warm
if [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; then
    cache=cold
fi
cold() {
    sync
    if [ "$cache" = cold ]; then
        echo 3 >/proc/sys/vm/drop_caches
    fi
}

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

# Each tool writes a tree "tree" in the image's root: plivanto-cli takes the folder itself,
# the others the folder that holds it.
out=$work/data.iso
mkiso_run() { # TOOL
    case $1 in
    plivanto) measure "plivanto_$2" "$cli" mkiso "$out" "$data/tree" ;;
    genisoimage) measure "genisoimage_$2" genisoimage -quiet -o "$out" -R -J "$data" ;;
    xorriso) measure "xorriso_$2" xorriso -as mkisofs -quiet -o "$out" -R -J "$data" ;;
    esac
    rm -f "$out"
}

echo "== image files of the tree ($cache, then warm)"
for tool in plivanto genisoimage xorriso; do
    cold
    mkiso_run "$tool" first
    sync
    mkiso_run "$tool" warm
    sync
done

echo "== layout of 200,000 entries in memory"
"$layout" 200000 5 >"$work/layout.txt"
echo "layout $(tr ' \n' '= ' <"$work/layout.txt")" >>"$runs"

mem=${PLIVANTO_BENCH_MEMDIR:-/dev/shm}
[ -d "$mem" ] && [ -w "$mem" ] || mem=$work
burn_run() { # NAME: one line "NAME key=value ..." in the runs file
    rm -f "$mem/plivanto-bench-disc12.img" "$mem/plivanto-bench-disc12.img.state"
    local rt=()
    [ "$(id -u)" -eq 0 ] && command -v chrt >/dev/null && rt=(chrt -r 20)
    cold
    "${rt[@]}" "$probe" 20 >"$work/probe.txt" &
    local probing=$!
    "$bufbench" "$data/tree" "$mem/plivanto-bench-disc12.img" >"$work/buffer.txt"
    wait "$probing"
    echo "$1 $(cat "$work/buffer.txt" "$work/probe.txt" | tr ' \n' '= ')" >>"$runs"
    rm -f "$mem/plivanto-bench-disc12.img" "$mem/plivanto-bench-disc12.img.state"
}

echo "== the tree to a BD-R at 12x, idle"
burn_run files_idle
echo "== the tree to a BD-R at 12x, two busy processes and a large file being written"
loads=()
stop_loads() {
    if [ ${#loads[@]} -gt 0 ]; then
        kill "${loads[@]}" 2>/dev/null || true
    fi
    loads=()
}
trap stop_loads EXIT
for _ in 1 2; do
    sh -c 'while :; do :; done' &
    loads+=($!)
done
# The writer stops its dd, by its process id, when it is stopped itself.
sh -c "trap 'kill \$d 2>/dev/null; exit' TERM
while :; do
    dd if=/dev/zero of='$work/load.bin' bs=1M count=2048 conv=fsync status=none & d=\$!
    wait \$d
done" &
loads+=($!)
sleep 2
burn_run files_loaded
stop_loads
wait 2>/dev/null || true
rm -f "$work/load.bin"

"$root/bench/data-bench-table.sh" "$runs" "$work" "$cache"
