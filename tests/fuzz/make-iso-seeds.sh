#!/usr/bin/env bash
# Writes the seed corpus of the session-import fuzz target into DIR: small images that
# genisoimage and xorriso make of a few source trees (Joliet and primary names, Rock Ridge with
# symbolic links and relocated deep folders, deep nesting, long names, a directory of several
# sectors).
#
#   tests/fuzz/make-iso-seeds.sh DIR
set -euo pipefail
out=$1
mkdir -p "$out"
src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT

mkdir -p "$src/plain/Docs/Sub" "$src/deep" "$src/long" "$src/many"
echo hello >"$src/plain/a.txt"
head -c 3000 /dev/zero | tr '\0' x >"$src/plain/Docs/Notes.txt"
: >"$src/plain/Docs/Sub/empty"
deep="$src/deep"
for level in 1 2 3 4 5 6 7 8 9 10 11 12; do deep="$deep/L$level"; done
mkdir -p "$deep" && echo leaf >"$deep/leaf.txt"
long=$(printf 'N%.0s' $(seq 1 90))
echo x >"$src/long/$long.txt"
for i in $(seq 1 150); do : >"$src/many/file-with-a-longer-name-$i.dat"; done

export TZ=UTC
genisoimage -quiet -no-pad -J -o "$out/genisoimage-joliet.iso" "$src/plain" 2>/dev/null
genisoimage -quiet -no-pad -o "$out/genisoimage-primary.iso" "$src/plain" 2>/dev/null
genisoimage -quiet -no-pad -J -D -o "$out/genisoimage-deep.iso" "$src/deep" 2>/dev/null
genisoimage -quiet -no-pad -J -o "$out/genisoimage-many.iso" "$src/many" 2>/dev/null
xorriso -as mkisofs -no-pad -J -R -o "$out/xorriso-rockridge.iso" "$src/plain" 2>/dev/null
xorriso -as mkisofs -no-pad -J -joliet-long -o "$out/xorriso-long.iso" "$src/long" 2>/dev/null
ln -s a.txt "$src/plain/link"
genisoimage -quiet -no-pad -R -o "$out/genisoimage-rockridge-deep.iso" "$src/deep" 2>/dev/null
genisoimage -quiet -no-pad -R -J -o "$out/genisoimage-rockridge-links.iso" "$src/plain" 2>/dev/null
