#!/usr/bin/env bash
# The performance benchmark: plivanto-cli side by side with dd and, when it is installed,
# cdrskin, on this machine, in one run; one table at the end. Nothing here is a test: every
# figure is measured, none is checked.
#
#   bench/run-bench.sh
#
# - Makes a 1 GiB and a 4 GiB image of random bytes in $PLIVANTO_BENCH_DIR
#   (default /var/tmp/plivanto-bench; about 12 GB free needed there).
# - Burns the 1 GiB image (in the page cache) to a virtual BD-RE at its top speed into a disc
#   file, alternating with dd bs=64k of the same image into a file and cdrskin writing it to its
#   file pseudo-drive (stdio:FILE), $PLIVANTO_BENCH_PAIRS rounds (5); medians of wall time,
#   MB/s, CPU seconds per GiB (user + sys), peak resident memory and the ratio to dd. The same
#   for the 4 GiB image read from the disk (dropped from the page cache before each run), two
#   rounds, and for verify against cmp.
# - Burns the 1 GiB image to a virtual BD-R that holds 12x (53,946 kB/s) with a 4 MiB drive
#   buffer, image and disc file in memory ($PLIVANTO_BENCH_MEMDIR, /dev/shm), on an idle machine
#   and while two processes keep both cores busy and a third writes a large file to the disk: the average speed and the lowest buffer fill that the burn engine
#   measured (what plivanto-cli prints), beside what the recorder itself saw in its buffer,
#   including how often a write found it empty.
# - Then bench/run-data-bench.sh, the data-disc benchmark (PLIVANTO_BENCH_DATA=0 skips it).
# Builds a Release tree in $PLIVANTO_BENCH_BUILD (default build-bench). Needs GNU time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
pairs=${PLIVANTO_BENCH_PAIRS:-5}
GiB=1073741824
# shellcheck source=bench/bench-common.sh
. "$root/bench/bench-common.sh"

"$root/tools/install-deps.sh" cmake ninja-build g++ libcli11-dev libssl-dev time
bench_setup "$root" runs.txt

echo "== images"
for size in 1 4; do
    img=$work/img${size}g.iso
    if [ "$(stat -c %s "$img" 2>/dev/null || echo 0)" != $((size * GiB)) ]; then
        head -c $((size * GiB)) /dev/urandom >"$img"
    fi
done
chmod a+r "$work"/img*.iso

cdrskin_cmd=()
if command -v cdrskin >/dev/null; then
    # cdrskin writes to a file only through --allow_emulated_drives, which it refuses to root
    # unless root's home holds a cdrskin_permissions folder: as root it runs as nobody.
    mkdir -p "$work/cdrskin"
    chmod 1777 "$work/cdrskin"
    if [ "$(id -u)" -eq 0 ]; then
        cdrskin_cmd=(runuser -u nobody -- cdrskin)
    else
        cdrskin_cmd=(cdrskin)
    fi
fi

# The target of each run starts absent, the page cache holds what the run reads, and the
# previous run's data is on the disk, so that runs do not pay for each other's writeback.
prepare() {
    rm -f "$work"/disc.img "$work"/disc.img.state "$work"/dd.out "$work"/cdrskin/disc.out
    sync
}

cold() { # drops an image from the page cache
    sync "$1"
    dd if="$1" iflag=nocache count=0 status=none
}

burn_1g() { measure burn1 "$cli" --drive "virtual:bd-re:$work/disc.img" burn "$work/img1g.iso"; }
dd_1g() { measure dd1 dd if="$work/img1g.iso" of="$work/dd.out" bs=64k status=none; }
cdrskin_1g() {
    measure cdrskin1 "${cdrskin_cmd[@]}" --allow_emulated_drives "dev=stdio:$work/cdrskin/disc.out" \
        "$work/img1g.iso"
}

echo "== 1 GiB from the page cache, $pairs rounds"
cat "$work/img1g.iso" >/dev/null
for ((i = 1; i <= pairs; i++)); do
    prepare && burn_1g
    cmp -s "$work/img1g.iso" "$work/disc.img" || { echo "the disc differs from the image" >&2; exit 1; }
    prepare && dd_1g
    if [ ${#cdrskin_cmd[@]} -gt 0 ]; then
        prepare && cdrskin_1g
    fi
    echo "   round $i done"
done

echo "== verify of the 1 GiB disc, $pairs rounds"
prepare
measure burn1_for_verify "$cli" --drive "virtual:bd-re:$work/disc.img" burn "$work/img1g.iso"
sync
for ((i = 1; i <= pairs; i++)); do
    measure verify1 "$cli" --drive "virtual:bd-re:$work/disc.img" verify "$work/img1g.iso"
    measure cmp1 cmp "$work/img1g.iso" "$work/disc.img"
done

echo "== 4 GiB from the disk, 2 rounds"
for ((i = 1; i <= 2; i++)); do
    prepare && cold "$work/img4g.iso"
    measure burn4 "$cli" --drive "virtual:bd-re:$work/disc.img" burn "$work/img4g.iso"
    prepare && cold "$work/img4g.iso"
    measure dd4 dd if="$work/img4g.iso" of="$work/dd.out" bs=64k status=none
done
prepare

# The 12x burns read the image from memory and write the disc file to memory (tmpfs): the load
# below then competes for the processors and the disk as it would with a real recorder, whose
# disc does not live on the host's disk, and no page of the image can be dropped meanwhile. A
# real-time thread's wake-up delays during the same 20 s show what the machine itself allows
# any program under that load.
cp "$work/img1g.iso" "$mem/plivanto-bench-img1g.iso"

echo "== BD-R at 12x, idle"
probed_burn idle "$mem/plivanto-bench-img1g.iso"
echo "== BD-R at 12x, two busy processes and a large file being written"
start_loads
probed_burn loaded "$mem/plivanto-bench-img1g.iso"
stop_loads
wait 2>/dev/null || true
rm -f "$work/load.bin" "$mem"/plivanto-bench-* "$work/disc.img" "$work/disc.img.state" \
    "$work/dd.out" "$work/cdrskin/disc.out"

"$root/bench/bench-table.sh" "$runs" "$work"

# The data-disc path (image files of a 20,000-file tree beside genisoimage and xorriso, the
# layout of 200,000 entries, the tree burned at 12x): its own run and table.
if [ "${PLIVANTO_BENCH_DATA:-1}" != 0 ]; then
    PLIVANTO_BENCH_DIR=$work PLIVANTO_BENCH_BUILD=$build "$root/bench/run-data-bench.sh"
fi
