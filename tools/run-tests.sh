#!/usr/bin/env bash
# Builds everything and runs every test: the unit and CLI suites, the Windows cross-build of
# the drive-access code, and the Linux transport against a real kernel under QEMU.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
jobs=$(nproc)

echo "== Windows cross-build (drive access)"
tools/cross-build-windows.sh build-mingw

echo "== Real kernel: SG_IO against QEMU's emulated drives"
cmake -S . -B build-static -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIVANTO_STATIC=ON \
  -DPLIVANTO_TESTS=OFF >/dev/null
ninja -C build-static -j"$jobs" plivanto-cli
tests/kernel/kernel-tests.sh build-static/cli/plivanto-cli

echo "== Unit, drive and command-line tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLIVANTO_WERROR=ON >/dev/null
ninja -C build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
