#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when some are missing;
# with arguments, those packages instead.
set -euo pipefail

packages=("$@")
[ $# -gt 0 ] || packages=(
  cmake ninja-build g++ clang-format libgtest-dev libgmock-dev libcli11-dev libbenchmark-dev
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine64
  qemu-system-x86 linux-image-amd64 busybox-static kmod xz-utils
  genisoimage xorriso growisofs dvd+rw-tools wodim cdrskin udftools gddrescue libssl-dev
  clang libclang-rt-14-dev shellcheck
  qt6-base-dev fonts-liberation2 xvfb xauth xdotool imagemagick
  fonts-wine
)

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
