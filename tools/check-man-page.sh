#!/usr/bin/env bash
# Checks a man page against its program's --help, so that neither can change alone: every
# command and option that `PROGRAM --help` and `PROGRAM COMMAND --help` list has its item in
# the page (an option under .SH OPTIONS or under its command's .SS heading in .SH COMMANDS,
# as the word after .TP or .TQ), and every item of the page is one the program lists. Also
# checks that man renders the page without a warning.
#
#   tools/check-man-page.sh PROGRAM PAGE
set -euo pipefail
program=$1
page=$2
name=$(basename "$program")

# "SCOPE OPTION" lines from a --help text: SCOPE is the command, - for the program itself.
help_items() {
  local scope=$1
  awk -v scope="$scope" '
    /^[A-Za-z].*:$/ { section = $0; next }
    section == "Options:" && match($0, /^  (-[A-Za-z],)?--[a-z0-9-]+/) {
      item = substr($0, RSTART + 2, RLENGTH - 2); sub(/^-[A-Za-z],/, "", item)
      if (!(scope != "-" && item == "--help")) print scope, item
    }
    section == "Subcommands:" && match($0, /^  [a-z][a-z0-9-]*/) {
      print "command", substr($0, RSTART + 2, RLENGTH - 2)
    }'
}

# The same lines from the page's source.
page_items() {
  awk '
    { gsub(/\\-/, "-") }
    /^\.SH/ { section = $0; gsub(/"/, "", section); sub(/^\.SH */, "", section); scope = ""
              if (section == "OPTIONS") scope = "-"; next }
    /^\.SS/ && section == "COMMANDS" { line = $0; gsub(/"/, "", line); split(line, w, " ")
              scope = w[2]; print "command", scope; next }
    /^\.T[PQ]/ { item_next = 1; next }
    item_next { item_next = 0
              if (scope != "" && match($0, /--[a-z0-9][a-z0-9-]*/)) {
                item = substr($0, RSTART, RLENGTH)
                if (!(scope != "-" && item == "--help")) print scope, item
              } }' "$page"
}

got=$(mktemp -d)
trap 'rm -rf "$got"' EXIT
"$program" --help | help_items - >"$got/help"
mapfile -t commands < <(awk '$1 == "command" { print $2 }' "$got/help")
for command in "${commands[@]}"; do
  "$program" "$command" --help | help_items "$command" >>"$got/help"
done
page_items >"$got/page"
sort -u -o "$got/help" "$got/help"
sort -u -o "$got/page" "$got/page"

failed=0
where() { if [ "$1" = - ]; then echo "$name"; else echo "$name $1"; fi; }
while read -r scope item; do
  if [ "$scope" = command ]; then
    echo "$page: no .SS $item under .SH COMMANDS, a command $name --help lists" >&2
  else
    echo "$page: no item for $item (.TP or .TQ under $( [ "$scope" = - ] && echo ".SH OPTIONS" || echo ".SS $scope")), which $(where "$scope") --help lists" >&2
  fi
  failed=1
done < <(comm -23 "$got/help" "$got/page")
while read -r scope item; do
  if [ "$scope" = command ]; then
    echo "$page: .SS $item under .SH COMMANDS names a command $name --help does not list" >&2
  else
    echo "$page: the item $item ($( [ "$scope" = - ] && echo ".SH OPTIONS" || echo ".SS $scope")) is an option $(where "$scope") --help does not list" >&2
  fi
  failed=1
done < <(comm -13 "$got/help" "$got/page")

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$page: man warns: $warnings" >&2
  failed=1
fi
[ $failed -eq 0 ] && echo "check-man-page: $page matches $name --help ($(wc -l <"$got/help") commands and options)"
exit $failed
