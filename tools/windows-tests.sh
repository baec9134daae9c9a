#!/usr/bin/env bash
# Builds the engine, plivanto-cli.exe, the Win32 window plivanto.exe and the test suites for
# 64-bit Windows with MinGW-w64 (the mingw64 preset) and runs them under Wine: every suite that
# needs no Linux device (the window's on an Xvfb display), then a burn with --verify through
# plivanto-cli.exe itself, and checks the zip that cpack makes. Then builds the drive access
# for 32-bit Windows, where the ASPI layer applies (the mingw32 preset), and links a small
# program against it.
#
#   tools/windows-tests.sh
#
# Needs cmake, ninja, Debian's g++-mingw-w64-x86-64, g++-mingw-w64-i686, googletest, wine64,
# fonts-wine, xvfb and xauth (tools/install-deps.sh). The Wine prefix is made afresh in a
# temporary directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Debian's wine64 keeps its programs out of PATH unless the wine package is installed too.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$wine" ] || { echo "windows-tests: wine64 not found (apt-get install wine64)" >&2; exit 1; }

echo "== 64-bit build (cmake --preset mingw64)"
cmake --preset mingw64 >/dev/null
cmake --build --preset mingw64

prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true; rm -rf "$prefix" "$work"' EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export PLIVANTO_VIRTUAL_DRIVE=none
"$wine" cmd /c exit >/dev/null 2>&1 # makes the prefix before the suites time it
"$wineserver" -w # the next session starts on the display the window suites get

echo "== The suites under Wine (the window's on an Xvfb display)"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset mingw64

echo "== plivanto-cli.exe burn IMAGE --verify under Wine"
head -c $((3 * 1024 * 1024)) /dev/urandom >"$work/IMG"
(cd "$work" && "$wine" "$root/build-mingw64/cli/plivanto-cli.exe" --drive virtual:dvd+rw:D \
    burn IMG --verify) | tr -d '\r' | tee "$work/out.txt"
grep -qx "Write done." "$work/out.txt"
grep -qx "Verifying done, all files okay." "$work/out.txt"
cmp "$work/IMG" "$work/D"
echo "D equals IMG"
sum=$(sha256sum "$work/IMG" | cut -c1-64)
grep -qx "SHA-256 of the image: $sum" "$work/out.txt"
grep -qx "SHA-256 read from the disc: $sum" "$work/out.txt"
echo "the SHA-256 lines (CNG) equal sha256sum's"

echo "== The zip (cpack -G ZIP in build-mingw64)"
(cd build-mingw64 && cpack -G ZIP >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build-mingw64/CMakeCache.txt)
zip=build-mingw64/plivanto-$version-windows-x86_64.zip
unzip -Z1 "$zip" | sed 's|^[^/]*/||' | sort >"$work/zip.txt"
for f in plivanto.exe plivanto-cli.exe README.md LICENSE licences/gcc-runtime.txt \
    licences/mingw-w64.txt licences/CLI11.txt licences/nlohmann-json.txt; do
    grep -qx "$f" "$work/zip.txt" || { echo "windows-tests: $f missing from $zip" >&2; exit 1; }
done
# Static programs: nothing but the system's own DLLs.
for exe in app/win32/plivanto.exe cli/plivanto-cli.exe; do
    x86_64-w64-mingw32-objdump -p "build-mingw64/$exe" | sed -n 's/^\s*DLL Name: //p' |
        tr '[:upper:]' '[:lower:]' >"$work/dlls.txt"
    if grep -Evx '(kernel32|user32|gdi32|comctl32|comdlg32|shell32|ole32|msimg32|bcrypt|msvcrt|advapi32|setupapi)\.dll' \
        "$work/dlls.txt"; then
        echo "windows-tests: $exe needs the DLLs above" >&2
        exit 1
    fi
done
echo "$zip holds both programs, the READMEs and the licences; no DLLs beyond the system's"

echo "== 32-bit drive access (ASPI, cmake --preset mingw32)"
cmake --preset mingw32 >/dev/null
cmake --build --preset mingw32
i686-w64-mingw32-g++-posix -std=c++20 -Wall -Wextra -Werror -I"$root" -static \
    -o build-mingw32/plivanto-link-check.exe tools/windows_link_check.cpp \
    -Wl,--start-group build-mingw32/scsi/libplivanto_scsi.a build-mingw32/vdrive/libplivanto_vdrive.a \
    build-mingw32/wire/libplivanto_wire.a -Wl,--end-group -pthread

echo "windows-tests: ok"
