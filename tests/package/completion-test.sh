#!/usr/bin/env bash
# The bash completion of plivanto-cli, called as bash calls it (COMP_WORDS split at colons as
# bash splits them, COMP_CWORD the last word) over the real program and a virtual recorder.
#
#   completion-test.sh PLIVANTO_CLI COMPLETION_FILE
set -uo pipefail
cli=$1
# shellcheck source=/dev/null
source "$2"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/disc.img" "$dir/sums.txt"
export PLIVANTO_VIRTUAL_DRIVE="virtual:cd-rw:$dir/disc.img"

failed=0
# case NAME WORDBREAKS WANTED UNWANTED -- WORDS...: completes the last of WORDS; every word of
# WANTED must be offered, none of UNWANTED.
case_() {
  local name=$1 breaks=$2 wanted=$3 unwanted=$4 w
  shift 5
  COMP_WORDS=("$cli" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_WORDBREAKS=$breaks
  COMPREPLY=()
  _plivanto_cli
  local offered=" ${COMPREPLY[*]} "
  for w in $wanted; do
    if [[ $offered != *" $w "* ]]; then
      echo "FAIL $name: $w not offered (offered:$offered)" >&2
      failed=1
    fi
  done
  for w in $unwanted; do
    if [[ $offered == *" $w "* ]]; then
      echo "FAIL $name: $w offered (offered:$offered)" >&2
      failed=1
    fi
  done
}

std=$' \t\n"\'><=;|&(:'
plain=$' \t\n"\'><=;|&('
case_ "commands" "$std" "drives info speeds eject burn burn-files mkiso erase verify ls read close" \
  "--drive" -- ""
case_ "a command's start" "$std" "burn burn-files" "drives mkiso" -- bu
case_ "the program's options" "$std" "--drive --trace --version --help" "--speed --append" -- --
case_ "a command's options" "$std" "--speed --test-write --finalize --verify --cache --sha256" \
  "--append --drive --udf" -- burn image.iso --
case_ "options after a drive spec" "$std" "--append --replace --udf --volume-id" "--whole" \
  -- --drive virtual : cd-r : /x burn-files --
case_ "drives from the scan" "$std" "0 virtual:cd-rw:$dir/disc.img virtual:" "burn" -- --drive ""
case_ "media, split at colons" "$std" "dvd+rw: dvd-r: dvd-rom:" "cd-r: virtual:dvd+rw:" \
  -- --drive virtual : dvd
case_ "media, one word" "$plain" "virtual:dvd+rw: virtual:dvd-ram:" "dvd+rw: virtual:bd-re:" \
  -- --drive virtual:dvd
case_ "a disc file after the medium" "$std" "$dir/disc.img" "$dir/sums.txt" \
  -- --drive virtual : bd-re : "$dir/di"
case_ "a file for --sha256" "$std" "$dir/sums.txt" "--speed" -- verify --sha256 "$dir/su"
case_ "speeds" "$std" "max 8x" "--verify" -- burn --speed ""
case_ "close's option" "$std" "--finalize" "--speed --whole" -- close --

[ $failed -eq 0 ] && echo "completion: ok"
exit $failed
