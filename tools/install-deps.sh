#!/usr/bin/env bash
# Installs the Debian packages of the named sets, when some are missing:
#   run    what the built programs need to run (the window's Qt, libcrypto)
#   cli    what building and running plivanto-cli needs (the main job, tools/demo.sh)
#   build  what building every program and the Debian package needs
#   test   everything tools/run-tests.sh needs (the default)
# Any other argument is a package's name, installed as it is.
#
#   tools/install-deps.sh [--print] [SET|PACKAGE]...
# --print writes the packages one a line and installs nothing.
set -euo pipefail

run=(libqt6widgets6 libssl3)
cli=(cmake ninja-build g++ libcli11-dev libssl-dev nlohmann-json3-dev)
build=("${cli[@]}" qt6-base-dev dpkg-dev)
test=(
  "${build[@]}" "${run[@]}"
  clang-format libgtest-dev libgmock-dev libbenchmark-dev googletest shellcheck
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64
  qemu-system-x86 linux-image-amd64 busybox-static kmod xz-utils
  genisoimage xorriso growisofs dvd+rw-tools wodim cdrskin udftools gddrescue
  libarchive-tools python3-pycdlib 7zip
  clang libclang-rt-14-dev
  fonts-liberation2 xvfb xauth xdotool imagemagick
  desktop-file-utils man-db dbus-daemon
  fonts-wine
)

print=0
if [ "${1:-}" = --print ]; then
  print=1
  shift
fi
[ $# -gt 0 ] || set -- test

packages=()
for word in "$@"; do
  case $word in
    run) packages+=("${run[@]}") ;;
    cli) packages+=("${cli[@]}") ;;
    build) packages+=("${build[@]}") ;;
    test) packages+=("${test[@]}") ;;
    *) packages+=("$word") ;;
  esac
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')

if [ $print -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
