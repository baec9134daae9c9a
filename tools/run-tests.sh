#!/usr/bin/env bash
# Builds everything and runs every test: the layer and format checks, the unit, drive and
# command-line suites, the window under the offscreen platform and Xvfb, the threaded suites
# under ThreadSanitizer and every suite under AddressSanitizer with UndefinedBehaviorSanitizer
# (leaks included), a minute each of fuzzing the session import, the drive queries over
# hostile replies and the virtual recorder's state file loader (clang's libFuzzer), the Windows
# build of the engine, plivanto-cli.exe and the suites with their run under Wine, and the Linux
# transport against a real kernel under QEMU, with QEMU's drives and with the virtual recorder
# served to the kernel through TCMU.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
jobs=$(nproc)
export PLIVANTO_VIRTUAL_DRIVE=none

echo "== Layers and format"
tools/check-layers.sh
tools/check-layers.sh --self-test
find app bench cli component engine fs scsi server tests tools vdrive wire \( -name '*.h' -o -name '*.cpp' \) \
  -print0 | xargs -0 clang-format --dry-run -Werror

echo "== Build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLIVANTO_WERROR=ON >/dev/null
ninja -C build -j"$jobs"

echo "== Windows: MinGW-w64 build, the suites and a burn under Wine"
tools/windows-tests.sh

echo "== Real kernel: SG_IO against QEMU's emulated drives"
cmake -S . -B build-static -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIVANTO_STATIC=ON \
  -DPLIVANTO_TESTS=OFF >/dev/null
ninja -C build-static -j"$jobs" plivanto-cli
tests/kernel/kernel-tests.sh build-static/cli/plivanto-cli build/tests/linux/kernel/kernel_sg_probe

echo "== Real kernel: the virtual recorder served as /dev/sr0 through TCMU"
ninja -C build-static -j"$jobs" plivanto-vdrive
tests/kernel/tcmu-tests.sh build-static/cli/plivanto-cli build-static/server/plivanto-vdrive

echo "== Engine, component and session import under -fsanitize=thread"
cmake -S . -B build-sanitize-thread -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLIVANTO_SANITIZE=thread \
  -DPLIVANTO_BENCH=OFF -DPLIVANTO_WINDOW=OFF >/dev/null
ninja -C build-sanitize-thread -j"$jobs" engine_tests component_tests import_tests vdrive_tests
for suite in engine/engine_tests component/component_tests fs/import_tests vdrive/vdrive_tests; do
  TSAN_OPTIONS=halt_on_error=1 "build-sanitize-thread/tests/$suite" --gtest_brief=1
done

echo "== Every suite under -fsanitize=address,undefined, leaks included"
cmake -S . -B build-sanitize-address -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DPLIVANTO_SANITIZE=address,undefined -DPLIVANTO_BENCH=OFF >/dev/null
ninja -C build-sanitize-address -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp \
  ctest --test-dir build-sanitize-address --output-on-failure -j"$jobs"

echo "== Fuzzing the session import, the drive replies and the state file loader, a minute each"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLIVANTO_FUZZ=ON >/dev/null
ninja -C build-fuzz -j"$jobs" iso_import_fuzz drive_reply_fuzz make_reply_seeds state_file_fuzz \
  make_state_seeds
for target in iso_import_fuzz drive_reply_fuzz state_file_fuzz; do
  tests/fuzz/run-fuzz.sh "build-fuzz/tests/fuzz/$target" 60
done

echo "== Unit, drive and command-line tests"
ctest --test-dir build --output-on-failure -j"$jobs"
