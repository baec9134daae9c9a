#!/usr/bin/env bash
# Checks the include graph of the product's folders against its layers, each of which may use
# only those below it:
#
#   app, cli  ->  component  ->  engine, fs  ->  scsi  ->  OS backends | vdrive  ->  wire
#   server  ->  vdrive  ->  wire
#
# and that private headers stay private: the OS backends' headers are for scsi/ alone, and
# the recorder's backend entry points (vdrive/backend.h) for the transport dispatcher and the
# kernel drive server alone, and nothing below app/ includes Qt.
# Tests, benchmarks and tools may include anything. Prints one line per breach and exits 1
# when there is one; a cycle between folders is reported as well.
#
#   tools/check-layers.sh [ROOT]        check the tree at ROOT (default: this checkout)
#   tools/check-layers.sh --self-test   plant breaches in a copy of the tree; each must be found
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

# The folders each layer may include from (its own is always allowed).
declare -A allowed=(
    [wire]=""
    [vdrive]="wire"
    [scsi]="wire vdrive"
    [fs]="scsi wire"
    [engine]="fs scsi wire"
    [component]="engine fs scsi wire"
    [cli]="component engine fs scsi wire"
    [app]="component engine fs scsi wire"
    [server]="vdrive wire"
)
scsi_private="scsi/os_backend.h scsi/sg_translate.h scsi/sptd_translate.h scsi/sysfs_names.h"
dispatcher="scsi/transport.cpp"
server_main="server/main.cpp"

# Every quoted include of the product's folders, as "file<TAB>included path", the path made
# relative to the root (an include without a folder names a file beside the includer).
includes() {
    local root=$1 folder file line target
    for folder in "${!allowed[@]}"; do
        [ -d "$root/$folder" ] || continue
        while IFS= read -r file; do
            while IFS= read -r line; do
                target=${line#*\"}
                target=${target%%\"*}
                [[ $target == */* ]] || target=$folder/$target
                printf '%s\t%s\n' "${file#"$root"/}" "$target"
            done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
        done < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
    done
}

# Qt headers included by a product folder other than app/, as "file:line:include".
qt_includes() {
    local root=$1 folder
    for folder in "${!allowed[@]}"; do
        if [ "$folder" = app ] || [ ! -d "$root/$folder" ]; then continue; fi
        grep -rnE --include='*.h' --include='*.cpp' \
            '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q[A-Za-z]*(/[A-Za-z]*)?>' \
            "$root/$folder" || true
    done
}

check() {
    local root=$1 breaches=0 file target from to line edges=""
    while IFS=$'\t' read -r file target; do
        from=${file%%/*}
        to=${target%%/*}
        [ -n "${allowed[$to]+x}" ] || continue # a system or third-party header
        if [ "$from" != "$to" ]; then
            edges+="$from $to"$'\n'
            if [[ " ${allowed[$from]} " != *" $to "* ]]; then
                echo "check-layers: $file includes $target: $from/ may not use $to/"
                breaches=$((breaches + 1))
            fi
        fi
        if [[ " $scsi_private " == *" $target "* && $from != scsi ]]; then
            echo "check-layers: $file includes $target, a header private to scsi/"
            breaches=$((breaches + 1))
        fi
        if [ "$target" = vdrive/backend.h ] && [ "$from" != vdrive ] && [ "$file" != "$dispatcher" ] &&
            [ "$file" != "$server_main" ]; then
            echo "check-layers: $file includes $target: only $dispatcher and $server_main call into the recorder"
            breaches=$((breaches + 1))
        elif [ "$from" = scsi ] && [ "$to" = vdrive ] && [ "$target" != vdrive/backend.h ]; then
            echo "check-layers: $file includes $target: scsi/ reaches the recorder only through vdrive/backend.h"
            breaches=$((breaches + 1))
        fi
    done < <(includes "$root")
    while IFS= read -r line; do
        echo "check-layers: ${line#"$root"/}: only app/ may use Qt"
        breaches=$((breaches + 1))
    done < <(qt_includes "$root")
    if ! printf '%s' "$edges" | sort -u | tsort >/dev/null 2>/tmp/check-layers.$$; then
        echo "check-layers: the folders include each other in a cycle: $(tr '\n' ' ' </tmp/check-layers.$$)"
        breaches=$((breaches + 1))
    fi
    rm -f /tmp/check-layers.$$
    return $((breaches > 0))
}

# Each planted include must make the check fail; the untouched copy must pass.
self_test() {
    local copy plants failed=0 plant file include
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' RETURN
    plants=(
        "vdrive/media.cpp scsi/transport.h"
        "wire/sense.cpp scsi/qrxSCSILib.h"
        "engine/write_thread.cpp scsi/os_backend.h"
        "cli/main.cpp scsi/sg_translate.h"
        "cli/drive_choice.cpp vdrive/vdrive.h"
        "scsi/drive_scan.cpp vdrive/backend.h"
        "scsi/drive_scan.cpp vdrive/recorder.h"
        "fs/qrxTree.cpp engine/burn_context.h"
        "wire/sense.cpp vdrive/vdrive.h"
        "server/main.cpp scsi/transport.h"
        "server/command_ring.cpp vdrive/backend.h"
        "component/qrxZavBPro.cpp <QString>"
        "engine/qrxCache.cpp <QtCore/QThread>"
    )
    for folder in "${!allowed[@]}"; do
        [ -d "$here/$folder" ] && cp -r "$here/$folder" "$copy/"
    done
    if ! check "$copy" >/dev/null; then
        echo "check-layers self-test: the untouched tree fails" >&2
        return 1
    fi
    for plant in "${plants[@]}"; do
        read -r file include <<<"$plant"
        cp "$copy/$file" "$copy/$file.orig"
        if [[ $include == \<* ]]; then
            printf '#include %s\n' "$include" >>"$copy/$file"
        else
            printf '#include "%s"\n' "$include" >>"$copy/$file"
        fi
        if check "$copy" >/dev/null; then
            echo "check-layers self-test: missed $file including $include" >&2
            failed=1
        fi
        mv "$copy/$file.orig" "$copy/$file"
    done
    [ $failed -eq 0 ] && echo "check-layers self-test: ok (${#plants[@]} planted includes found)"
    return $failed
}

if [ "${1:-}" = --self-test ]; then
    self_test
elif check "${1:-$here}"; then
    echo "check-layers: ok"
else
    exit 1
fi
