#!/usr/bin/env bash
# Runs the Win32 window (plivanto.exe of the mingw64 build) under Wine on Xvfb as a user
# would: types an ISO image's path into the image field, picks the lowest write speed, clicks
# Burn, waits until the disc holds the image, and saves a screenshot of the window.
#
#   tools/win32-window-under-xvfb.sh PLIVANTO.EXE [SCREENSHOT.png] [DPI]
#
# DPI (96 unless given) is Wine's LogPixels: 192 shows the window at 200 %. Needs wine64,
# xvfb, xauth, xdotool, imagemagick and genisoimage or xorriso. The Wine prefix is made afresh
# in a temporary directory. Exits 0 when the disc file starts with the image.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    program=$(realpath "$1")
    shot=$(realpath -m "${2:-window-win32.png}")
    exec xvfb-run -a -s "-screen 0 1400x1100x24" "$0" --inside "$program" "$shot" "${3:-96}"
fi
program=$2
shot=$3
dpi=$4

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1

mkdir -p "$work/files/Docs"
printf 'Burned by Plivanto under Wine.\n' >"$work/files/Readme.txt"
head -c 12000000 /dev/urandom >"$work/files/Docs/random.bin"
if command -v genisoimage >/dev/null; then
    genisoimage -quiet -J -V PLIVANTO_DEMO -o "$work/demo.iso" "$work/files"
else
    xorriso -as mkisofs -quiet -J -V PLIVANTO_DEMO -o "$work/demo.iso" "$work/files"
fi

# Wine shows the Unix root as drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
PLIVANTO_VIRTUAL_DRIVE="virtual:dvd+rw:$(winpath "$work/disc.img")"
export PLIVANTO_VIRTUAL_DRIVE
"$wine" "$program" &
wid=$(timeout 60 xdotool search --sync --name '^Plivanto$' | head -1)
sleep 1
scale() { echo $(($1 * dpi / 96)); }

# Window coordinates at 96 dpi, scaled: the image field and Burn lie in the image group box
# at (16, 78); the speed list in the speed box at (328, 153).
xdotool mousemove --window "$wid" "$(scale 150)" "$(scale 108)" click 1
xdotool type --delay 5 "$(winpath "$work/demo.iso")"
xdotool mousemove --window "$wid" "$(scale 418)" "$(scale 185)" click 1
sleep 1
xdotool key End Return
sleep 0.5
xdotool mousemove --window "$wid" "$(scale 391)" "$(scale 108)" click 1

size=$(stat -c %s "$work/demo.iso")
for _ in $(seq 600); do
    if [ -f "$work/disc.img" ] && cmp -s -n "$size" "$work/demo.iso" "$work/disc.img"; then
        break
    fi
    sleep 0.1
done
sleep 5 # the track closed, the completion's memo line and the idle state
import -window "$wid" "$shot"
if ! cmp -s -n "$size" "$work/demo.iso" "$work/disc.img"; then
    echo "win32-window-under-xvfb: the disc does not hold the image after a minute" >&2
    exit 1
fi
echo "win32-window-under-xvfb: burned $size bytes from the window; screenshot in $shot"
