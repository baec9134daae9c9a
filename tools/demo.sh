#!/usr/bin/env bash
# The main job on the built-in virtual recorder: make a sample ISO image, burn it to a
# virtual DVD+RW, read it back against the image, and show what the disc then holds.
# It installs only what building and running plivanto-cli needs; --print-deps writes those
# packages one a line and does nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --print-deps ]; then
  exec tools/install-deps.sh --print cli
fi
tools/install-deps.sh cli
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIVANTO_TESTS=OFF \
  -DPLIVANTO_BENCH=OFF -DPLIVANTO_WINDOW=OFF >/dev/null
ninja -C build-release plivanto-cli
cli=build-release/cli/plivanto-cli

demo=build-release/demo
rm -rf "$demo"
mkdir -p "$demo/tree/docs"
cp README.md "$demo/tree/"
cp vdrive/README.md "$demo/tree/docs/virtual-recorder.md"
head -c 3000000 /dev/urandom >"$demo/tree/random.bin"
"$cli" mkiso --volume-id PLIVANTO_DEMO "$demo/sample.iso" "$demo"/tree/*

disc="virtual:dvd+rw:$PWD/$demo/disc.img"
echo "== Burning $demo/sample.iso to $disc"
"$cli" --drive "$disc" burn "$demo/sample.iso" --verify
echo "== The disc"
"$cli" --drive "$disc" info
size=$(stat -c %s "$demo/sample.iso")
cmp -n "$size" "$demo/sample.iso" "$demo/disc.img" && echo "The disc holds the image, byte for byte."
