#!/usr/bin/env bash
# Each program answers --version with its name and the project's version, on stdout, exit
# code 0, and nothing else. No display is reachable, so a program that made its window first
# would fail instead.
#
#   version-test.sh VERSION PROGRAM...
set -uo pipefail
version=$1
shift

failed=0
for program in "$@"; do
  name=$(basename "$program")
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --version 2>"${TMPDIR:-/tmp}/version-test.$$")
  rc=$?
  err=$(cat "${TMPDIR:-/tmp}/version-test.$$")
  rm -f "${TMPDIR:-/tmp}/version-test.$$"
  if [ $rc -ne 0 ] || [ "$out" != "$name $version" ] || [ -n "$err" ]; then
    echo "FAIL $name --version: exit $rc, stdout '$out' (want '$name $version'), stderr '$err'" >&2
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "version: ok"
exit $failed
