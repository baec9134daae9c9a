#!/usr/bin/env bash
# Runs the window as a user would on a machine without a burner: starts plivanto under Xvfb
# with a virtual DVD+RW and an ISO image as its argument (as a file manager's "open with"
# does), saves a screenshot of the window as it starts when asked, types the image's path into
# the image field again, picks a speed below the top one, clicks Burn, waits until the disc
# holds the image, and saves a screenshot of the window.
#
#   tools/window-under-xvfb.sh PLIVANTO [SCREENSHOT.png [STARTED.png]]
#
# Needs xvfb, xauth, xdotool and imagemagick (tools/install-deps.sh installs them) and
# genisoimage or xorriso for the image. Exits 0 when the disc file starts with the image.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    program=$(realpath "$1")
    shot=$(realpath -m "${2:-window.png}")
    started=""
    [ -z "${3:-}" ] || started=$(realpath -m "$3")
    exec xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" "$0" --inside "$program" "$shot" "$started"
fi
program=$2
shot=$3
started=${4:-}

work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/files/Docs"
printf 'Burned by Plivanto under Xvfb.\n' >"$work/files/Readme.txt"
head -c 20000000 /dev/urandom >"$work/files/Docs/random.bin"
if command -v genisoimage >/dev/null; then
    genisoimage -quiet -J -V PLIVANTO_DEMO -o "$work/demo.iso" "$work/files"
else
    xorriso -as mkisofs -quiet -J -V PLIVANTO_DEMO -o "$work/demo.iso" "$work/files"
fi

export PLIVANTO_VIRTUAL_DRIVE="virtual:dvd+rw:$work/disc.img"
export XDG_RUNTIME_DIR=$work
"$program" "$work/demo.iso" &
pid=$!
wid=$(timeout 30 xdotool search --sync --name '^Plivanto$' | head -1)
if [ -n "$started" ]; then
    sleep 1
    import -window "$wid" "$started"
fi

# Window coordinates: the image field and Burn lie in the image group box at (16, 78).
xdotool mousemove --window "$wid" 150 108 click 1
xdotool key ctrl+a BackSpace
xdotool type --delay 5 "$work/demo.iso"
# The speed list: its second entry below Max (the virtual recorder does not throttle its top
# speed), so that the burn lasts a few ticks of the progress display and shows its speed.
xdotool mousemove --window "$wid" 418 185 click 1
sleep 1
xdotool key Down Down Return
sleep 0.5
xdotool mousemove --window "$wid" 391 108 click 1

size=$(stat -c %s "$work/demo.iso")
for _ in $(seq 600); do
    if [ -f "$work/disc.img" ] && cmp -s -n "$size" "$work/demo.iso" "$work/disc.img"; then
        break
    fi
    sleep 0.1
done
sleep 1 # the completion's memo line and the idle state
import -window "$wid" "$shot"
if ! cmp -s -n "$size" "$work/demo.iso" "$work/disc.img"; then
    echo "window-under-xvfb: the disc does not hold the image after a minute" >&2
    exit 1
fi
echo "window-under-xvfb: burned $size bytes from the window; screenshot in $shot"
