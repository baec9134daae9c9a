#!/usr/bin/env bash
# Installs the Debian package with apt in a throwaway root and removes it again: the package
# installs, plivanto-cli --version runs from /usr/bin, both man pages render, the desktop entry
# validates, and the removal leaves nothing behind. The throwaway root is an overlay over this
# machine's / in a mount namespace of its own: every write lands in a tmpfs that vanishes with
# the namespace, so the machine itself never changes. Needs root.
#
#   tools/check-package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")

if [ "${2:-}" != --inside ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "check-package: needs root (an overlay mount in a mount namespace)" >&2
    exit 1
  fi
  exec unshare --mount --propagation private "$0" "$deb" --inside
fi

failed=0
fail() {
  echo "check-package: $*" >&2
  failed=1
}

version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "plivanto_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "the file is named $(basename "$deb"), not plivanto_${version}_ARCH.deb"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libssl3 libqt6widgets6; do
  [[ $depends == *"$lib "* || $depends == *"$lib," || $depends == *"$lib" ]] ||
    fail "Depends ($depends) names no $lib: were the dependencies computed from the programs?"
done

scratch=$(mktemp -d)
trap 'umount -R "$scratch" 2>/dev/null; rmdir "$scratch"' EXIT
mount -t tmpfs plivanto-package "$scratch"
mkdir "$scratch/upper" "$scratch/work" "$scratch/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/root"
root=$scratch/root
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

cp "$deb" "$root/var/tmp/"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "/var/tmp/$(basename "$deb")" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "apt-get install failed"; exit 1; }
rm "$root/var/tmp/$(basename "$deb")"

out=$(in_root /usr/bin/plivanto-cli --version 2>&1) || true
[ "$out" = "plivanto-cli $version" ] || fail "/usr/bin/plivanto-cli --version says '$out'"
for page in plivanto-cli plivanto; do
  text=$(in_root env MANWIDTH=80 man --warnings "$page" 2>"$scratch/man.err") || true
  [[ $text == *NAME* && $text == *"$page "* ]] || fail "man $page does not render"
  [ ! -s "$scratch/man.err" ] || fail "man $page warns: $(cat "$scratch/man.err")"
done
in_root desktop-file-validate /usr/share/applications/plivanto.desktop ||
  fail "the installed desktop entry does not validate"
in_root bash -c 'source /usr/share/bash-completion/completions/plivanto-cli && complete -p plivanto-cli' \
  >/dev/null || fail "the installed bash completion does not load"

in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q plivanto >"$scratch/remove.log" 2>&1 ||
  { cat "$scratch/remove.log" >&2; fail "apt-get remove failed"; }
# shellcheck disable=SC2016 # dpkg-query's own field syntax
status=$(in_root dpkg-query -W -f='${db:Status-Abbrev}' plivanto 2>/dev/null) || true
[[ -z $status || $status == un* ]] || fail "after the removal dpkg says '$status' of plivanto"

# Leftovers: a path of the package still there that the machine does not have, or a file
# the install or the removal wrote or deleted outside the package manager's own records
# (a cache rewritten to what it was before is no change).
while IFS= read -r path; do
  path=${path#.}
  if [ -e "$root$path" ] && [ ! -e "$path" ]; then fail "left behind: $path"; fi
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)
while IFS= read -r -d '' entry; do
  path=${entry#"$scratch/upper"}
  case $path in
    /var/lib/dpkg/* | /var/lib/apt/* | /var/cache/* | /var/log/* | /tmp/* | /var/tmp/* | /run/*) continue ;;
  esac
  if [ -c "$entry" ]; then
    fail "removed from the system: $path"
  elif [ ! -e "$path" ] || ! cmp -s "$entry" "$path"; then
    fail "left behind or changed: $path"
  fi
done < <(find "$scratch/upper" -not -type d -print0)

[ $failed -eq 0 ] && echo "check-package: $(basename "$deb") installs, works and removes cleanly"
exit $failed
