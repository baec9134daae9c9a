#!/usr/bin/env bash
# Builds everything and runs every test: the shell script, layer and format checks; the Windows
# build of the engine, plivanto-cli.exe and the suites with their run under Wine; the Linux
# transport against a real kernel under QEMU, with QEMU's drives and with the virtual recorder
# served to the kernel through TCMU; the threaded suites under ThreadSanitizer; every suite
# (unit, recorder, command-line and window, on the offscreen platform and Xvfb) under
# AddressSanitizer with UndefinedBehaviorSanitizer, leaks included and warnings as errors; and a
# minute each of fuzzing the session import, the drive queries over hostile replies and the
# virtual recorder's state file loader (clang's libFuzzer); and the Debian package, installed,
# used and removed with apt in a throwaway root.
#
# Each stage is a workflow of CMakePresets.json (cmake --workflow --preset NAME), so any one of
# them runs alone; ctest --preset debug -L unit (or recorder, cli, window) runs one slice.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh test
CMAKE_BUILD_PARALLEL_LEVEL=$(nproc)
CTEST_PARALLEL_LEVEL=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL PLIVANTO_VIRTUAL_DRIVE=none

# stage TITLE COMMAND...: runs COMMAND under a heading and says how long it took.
stage() {
  local title=$1 begun=$SECONDS
  shift
  echo "== $title"
  "$@"
  echo "== $title: $((SECONDS - begun)) s"
}

checks() {
  local scripts
  mapfile -t scripts < <(find bench tests tools -name '*.sh')
  shellcheck -x .ci/run "${scripts[@]}"
  tools/check-layers.sh
  tools/check-layers.sh --self-test
  find app bench cli component engine fs scsi server tests tools vdrive wire \
    \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 clang-format --dry-run -Werror
}

fuzz() {
  if ! command -v clang++ >/dev/null; then
    echo "skipped: clang++ not installed (Debian package clang)"
    return 0
  fi
  cmake --workflow --preset fuzz
}

# The Debian package of a Release tree (cpack), checked in a throwaway root.
package() {
  rm -f build-deb/plivanto_*.deb
  cmake --workflow --preset deb
  tools/check-package.sh build-deb/plivanto_*.deb
}

all=$SECONDS
stage "Shell scripts, layers and format" checks
stage "Windows: MinGW-w64 builds, the suites and a burn under Wine" tools/windows-tests.sh
stage "Real kernel: SG_IO against QEMU's drives, the recorder served through TCMU" \
  cmake --workflow --preset kernel
stage "Engine, component, recorder and session import under -fsanitize=thread" \
  cmake --workflow --preset tsan
stage "Every suite under -fsanitize=address,undefined, leaks included" \
  cmake --workflow --preset asan
stage "Fuzzing the session import, the drive replies and the state file loader" fuzz
stage "The Debian package: installed, used and removed in a throwaway root" package
echo "== All tests passed in $((SECONDS - all)) s"
