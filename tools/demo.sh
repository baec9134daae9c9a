#!/usr/bin/env bash
# The main job on the built-in virtual recorder: what the drive and its disc are.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIVANTO_TESTS=OFF >/dev/null
ninja -C build-release plivanto-cli
build-release/cli/plivanto-cli drives
build-release/cli/plivanto-cli info
