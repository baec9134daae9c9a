#!/usr/bin/env bash
# The window program started with SIGXFSZ at its default (ending the process) must ignore it,
# so that a file-size limit fails the disc file's write (EFBIG) instead of killing a burn.
# Linux: reads the program's ignored signals from /proc while it runs offscreen.
#
#   tests/app/window-ignores-file-size-signal.sh PLIVANTO
set -euo pipefail

work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen PLIVANTO_VIRTUAL_DRIVE=none XDG_RUNTIME_DIR=$work
env --default-signal=XFSZ "$1" &
pid=$!
bit=$((1 << ($(kill -l XFSZ) - 1)))
for _ in $(seq 200); do # up to 20 s for the program to reach its main
    mask=$(awk '/^SigIgn:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    if (((16#$mask & bit) != 0)); then
        echo "the window ignores SIGXFSZ"
        exit 0
    fi
    sleep 0.1
done
echo "window-ignores-file-size-signal: SIGXFSZ is not ignored by $1" >&2
exit 1
