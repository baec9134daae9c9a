#!/usr/bin/env bash
# Checks that what tools/demo.sh installs, with every package those pull in, holds nothing
# that only the tests need: no emulator, kernel, Windows toolchain or Wine, fuzzing toolchain,
# window test tools, test frameworks or other burning programs.
#
#   tools/check-demo-deps.sh
set -euo pipefail
cd "$(dirname "$0")/.."

deny='^(qemu-.*|linux-image-.*|wine.*|libwine.*|.*mingw.*|clang.*|libclang.*|llvm.*|'\
'libfuzzer.*|xvfb|xauth|xdotool|imagemagick.*|xserver-.*|fonts-liberation2|libqt6test6|'\
'libgtest-dev|libgmock-dev|googletest|libbenchmark.*|shellcheck|busybox.*|'\
'genisoimage|xorriso|growisofs|dvd\+rw-tools|wodim|cdrskin|cdrdao|udftools|gddrescue|'\
'libarchive-tools|python3-pycdlib|7zip|'\
'brasero|k3b)$'

mapfile -t wanted < <(tools/demo.sh --print-deps)
if [ ${#wanted[@]} -eq 0 ]; then
  echo "check-demo-deps: tools/demo.sh --print-deps named no package" >&2
  exit 1
fi
# Depends and Pre-Depends only: install-deps.sh installs without recommendations.
mapfile -t closure < <(apt-cache depends --recurse --important "${wanted[@]}" |
  grep -v '^ ' | grep -v '^<' | sort -u)
if [ ${#closure[@]} -lt ${#wanted[@]} ]; then
  echo "check-demo-deps: apt-cache does not know the packages (apt-get update?)" >&2
  exit 1
fi

failed=0
for p in "${closure[@]}"; do
  if [[ $p =~ $deny ]]; then
    echo "check-demo-deps: tools/demo.sh installs $p, which only the tests need" >&2
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "check-demo-deps: ${#wanted[@]} packages asked for, ${#closure[@]} installed at most, none for the tests only"
exit $failed
