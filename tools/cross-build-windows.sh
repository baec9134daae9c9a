#!/usr/bin/env bash
# Cross-compiles the drive-access libraries (wire/, scsi/, vdrive/) for 64-bit Windows with
# MinGW-w64, warnings as errors, so the Windows backend keeps building. Also compiles the
# Windows-only sources for 32-bit x86, where the ASPI layer and the 32-bit request layouts
# apply, and links a small program against the libraries.
#
#   tools/cross-build-windows.sh [BUILD_DIR]     (default: build-mingw, under the source tree)
#
# Needs cmake, ninja and Debian's g++-mingw-w64-x86-64. PLIVANTO_JOBS sets the parallelism.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-mingw}
case $build in /*) ;; *) build=$root/$build ;; esac
jobs=${PLIVANTO_JOBS:-2}
cxx=x86_64-w64-mingw32-g++-posix

for tool in cmake ninja "$cxx" x86_64-w64-mingw32-gcc-posix; do
    if ! command -v "$tool" >/dev/null; then
        echo "cross-build-windows: $tool not found (apt-get install cmake ninja-build g++-mingw-w64-x86-64)" >&2
        exit 1
    fi
done

echo "== configure ($build)"
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DPLIVANTO_DRIVE_ACCESS_ONLY=ON \
    -DPLIVANTO_WERROR=ON

echo "== build plivanto_wire plivanto_scsi plivanto_vdrive (x86_64)"
cmake --build "$build" -j "$jobs" --target plivanto_wire plivanto_scsi plivanto_vdrive

# The same flags as the project's own warnings (CMakeLists.txt), for the steps outside CMake.
flags=(-std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror
    -I"$root" -I"$root/scsi")

echo "== 32-bit check of the Windows backend and its layouts"
for src in scsi/sptd_translate.cpp scsi/passthrough_windows.cpp scsi/qrxWNASPI32.cpp \
    scsi/qrxSCSILib.cpp; do
    "$cxx" -m32 "${flags[@]}" -fsyntax-only "$root/$src"
done

echo "== link check"
"$cxx" "${flags[@]}" -static -o "$build/plivanto-link-check.exe" \
    "$root/tools/windows_link_check.cpp" \
    -Wl,--start-group "$build/scsi/libplivanto_scsi.a" "$build/vdrive/libplivanto_vdrive.a" \
    "$build/wire/libplivanto_wire.a" -Wl,--end-group -pthread

echo "cross-build-windows: ok ($build)"
