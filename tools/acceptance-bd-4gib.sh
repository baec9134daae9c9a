#!/usr/bin/env bash
# Acceptance: an image above 4 GiB burns to a virtual BD-RE with every sector in place.
# Needs about 10 GB of free disk (the image and the disc file). Not part of the unit suite.
#   tools/acceptance-bd-4gib.sh [plivanto-cli]   (default build-release/cli/plivanto-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build-release/cli/plivanto-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

image=$work/big.iso
size=$((4 * 1024 * 1024 * 1024 + 3 * 65536 + 4096 + 100))   # 4 GiB and a partial sector
truncate -s "$size" "$image"
# Markers near the start, across the 4 GiB line and in the last, partial sector.
printf 'FIRST' | dd of="$image" bs=1 seek=0 conv=notrunc status=none
printf 'ACROSS-4GIB' | dd of="$image" bs=1 seek=$((4 * 1024 * 1024 * 1024 - 5)) conv=notrunc status=none
printf 'LAST' | dd of="$image" bs=1 seek=$((size - 4)) conv=notrunc status=none

disc="virtual:bd-re:$work/disc.img"
start=$(date +%s)
"$cli" --drive "$disc" burn "$image"
echo "burned in $(( $(date +%s) - start )) s"

sectors=$(( (size + 2047) / 2048 ))
disc_size=$(stat -c %s "$work/disc.img")
echo "image: $size bytes, $sectors sectors; disc file: $disc_size bytes"
[ "$disc_size" -ge $((sectors * 2048)) ] || { echo "FAIL: disc file too short"; exit 1; }
cmp -n "$size" "$image" "$work/disc.img" || { echo "FAIL: disc differs from the image"; exit 1; }
tail_bytes=$(( sectors * 2048 - size ))
if [ "$tail_bytes" -gt 0 ] && [ -n "$(dd if="$work/disc.img" bs=1 skip="$size" count="$tail_bytes" status=none | tr -d '\0')" ]; then
  echo "FAIL: the last sector is not padded with zeros"; exit 1
fi
echo "ok: $sectors sectors in place"
