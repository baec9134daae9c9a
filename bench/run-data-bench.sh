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
files=${PLIVANTO_BENCH_FILES:-20000}
# shellcheck source=bench/bench-common.sh
. "$root/bench/bench-common.sh"

"$root/tools/install-deps.sh" cmake ninja-build g++ libcli11-dev libssl-dev time genisoimage xorriso python3
bench_setup "$root" data-runs.txt plivanto-layout-bench
layout=$build/bench/plivanto-layout-bench
data=$work/data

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

burn_run() { # NAME: the tree, cold, to the 12x BD-R
    cold
    probed_burn "$1" "$data/tree"
    rm -f "$mem/plivanto-bench-disc12.img" "$mem/plivanto-bench-disc12.img.state"
}

echo "== the tree to a BD-R at 12x, idle"
burn_run files_idle
echo "== the tree to a BD-R at 12x, two busy processes and a large file being written"
start_loads
burn_run files_loaded
stop_loads
wait 2>/dev/null || true
rm -f "$work/load.bin"

"$root/bench/data-bench-table.sh" "$runs" "$work" "$cache"
