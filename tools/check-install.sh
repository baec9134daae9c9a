#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks that a desktop gets what it needs: both
# programs, the desktop entry naming an installed icon and opening ISO images, the README the
# window's Documentation label opens (share/doc/plivanto beside bin/), the copyright file, the
# man pages and plivanto-cli's bash completion.
#
#   tools/check-install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
for f in bin/plivanto bin/plivanto-cli share/applications/plivanto.desktop \
    share/icons/hicolor/64x64/apps/plivanto.png share/icons/hicolor/256x256/apps/plivanto.png \
    share/doc/plivanto/README.md share/doc/plivanto/docs/window.png \
    share/doc/plivanto/vdrive/README.md share/doc/plivanto/copyright \
    share/man/man1/plivanto-cli.1.gz share/man/man1/plivanto.1.gz \
    share/bash-completion/completions/plivanto-cli; do
    if [ ! -f "$prefix/$f" ]; then
        echo "check-install: $f is not installed" >&2
        failed=1
    fi
done
desktop=$prefix/share/applications/plivanto.desktop
grep -qx 'Exec=plivanto %f' "$desktop" || { echo "check-install: the entry does not start plivanto with the file" >&2; failed=1; }
for type in application/x-cd-image application/x-iso9660-image; do
    grep -q "^MimeType=\(.*;\)\?$type;" "$desktop" || { echo "check-install: the entry does not open $type" >&2; failed=1; }
done
grep -qx 'Icon=plivanto' "$desktop" || { echo "check-install: the entry names no plivanto icon" >&2; failed=1; }
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || failed=1
fi
[ $failed -eq 0 ] && echo "check-install: ok"
exit $failed
