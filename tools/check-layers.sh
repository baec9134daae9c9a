#!/usr/bin/env bash
# Checks the include graph of the product's folders against its layers, each of which may use
# only those below it:
#
#   app, cli  ->  component  ->  engine, fs  ->  scsi  ->  OS backends | vdrive  ->  wire
#   server  ->  vdrive  ->  wire
#
# and that private headers stay private: the OS backends' headers are for scsi/ alone, and
# the recorder's backend entry points (vdrive/backend.h) for the transport dispatcher and the
# kernel drive server alone, and nothing below app/ includes Qt; inside app/, the window's
# logic (app/form) includes no toolkit and the views (app/qt, app/win32) use only the logic and
# the component.
# Tests, benchmarks and tools may include anything. Prints one line per breach and exits 1
# when there is one; a cycle between folders is reported as well, and so are two units of one
# folder (a .h with its .cpp) that include each other, and a test of the system built for
# outside its seam files.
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
    [cli]="component"
    [app]="component"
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

# Inside app/: the window's logic (app/form) uses the component alone and no toolkit, and the
# system's own headers only in its _windows seam files; each view (app/qt, app/win32) uses the
# logic and the component, and not the other view.
declare -A app_allowed=(
    [form]="component"
    [qt]="app/form component"
    [win32]="app/form component"
)

check_app_parts() {
    local root=$1 breaches=0 part file rel line target ok use
    for part in "${!app_allowed[@]}"; do
        [ -d "$root/app/$part" ] || continue
        while IFS= read -r file; do
            rel=${file#"$root"/}
            while IFS= read -r line; do
                target=${line#*\"}
                target=${target%%\"*}
                [[ $target == */* ]] || target=app/$part/$target
                ok=0
                for use in "app/$part" ${app_allowed[$part]}; do
                    [[ $target == "$use"/* ]] && ok=1
                done
                if [ $ok -eq 0 ]; then
                    echo "check-layers: $rel includes $target: app/$part/ may use only ${app_allowed[$part]}"
                    breaches=$((breaches + 1))
                fi
            done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
            [ "$part" = form ] || continue
            if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q[A-Za-z]*(/[A-Za-z]*)?>' "$file"; then
                echo "check-layers: $rel: app/form/ is the window without a toolkit: no Qt"
                breaches=$((breaches + 1))
            fi
            if [[ $rel != *_windows.cpp ]] &&
                grep -qiE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<windows\.h>' "$file"; then
                echo "check-layers: $rel includes <windows.h>: only app/form's _windows files may"
                breaches=$((breaches + 1))
            fi
        done < <(find "$root/app/$part" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
    done
    return $((breaches > 0))
}

check() {
    local root=$1 breaches=0 file target from to line edges=""
    check_app_parts "$root" || breaches=$((breaches + 1))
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

# Two units of one folder (a .h with its .cpp) that include each other, as "a b" once a
# pair: neither can be built, tested or read without the other.
unit_cycles() {
    includes "$1" | awk -F'\t' '
        function unit(p) { sub(/\.(h|cpp)$/, "", p); return p }
        function folder(p) { sub(/\/[^\/]*$/, "", p); return p }
        {
            a = unit($1); b = unit($2)
            if (a != b && folder(a) == folder(b)) edge[a " " b] = 1
        }
        END {
            for (e in edge) {
                split(e, u, " ")
                if (u[1] < u[2] && ((u[2] " " u[1]) in edge)) print u[1], u[2]
            }
        }' | sort
}

check_unit_cycles() {
    local breaches=0 a b
    while read -r a b; do
        echo "check-layers: $a and $b include each other: a cycle between two units"
        breaches=$((breaches + 1))
    done < <(unit_cycles "$1")
    return $((breaches > 0))
}

# Each planted group of includes must make the unit check fail, the one-way include must not.
self_test_unit_cycles() {
    local copy=$1 failed=0 plant pair file include args
    local cycles=(
        "fs/directory_walk.h fs/qrxISO9660.h"
        "fs/sector_runs.cpp fs/tree_listing.h;fs/tree_listing.cpp fs/sector_runs.h"
        "engine/qrxCache.h engine/write_thread.h;engine/write_thread.h engine/qrxCache.h"
    )
    local oneway="fs/tree_listing.cpp fs/sector_runs.h"
    if ! check_unit_cycles "$copy" >/dev/null; then
        echo "check-layers self-test: the untouched tree has a unit cycle" >&2
        return 1
    fi
    for plant in "${cycles[@]}" "$oneway"; do
        args=()
        IFS=';' read -ra pairs <<<"$plant"
        for pair in "${pairs[@]}"; do
            read -r file include <<<"$pair"
            args+=("$file" "#include \"$include\"")
        done
        if [ "$plant" = "$oneway" ] && planted_found check_unit_cycles "$copy" "${args[@]}"; then
            echo "check-layers self-test: $plant alone reported as a cycle" >&2
            failed=1
        elif [ "$plant" != "$oneway" ] && ! planted_found check_unit_cycles "$copy" "${args[@]}"; then
            echo "check-layers self-test: missed the unit cycle of $plant" >&2
            failed=1
        fi
    done
    [ $failed -eq 0 ] && echo "check-layers self-test: ok (${#cycles[@]} planted unit cycles found)"
    return $failed
}

# A system's own code stays behind the seam files (NAME_posix.cpp, NAME_windows.cpp,
# NAME_linux.cpp, chosen by CMake): no other product file tests which system it is built for.
check_os_seams() {
    local root=$1 breaches=0 folder line
    for folder in "${!allowed[@]}"; do
        [ -d "$root/$folder" ] || continue
        while IFS= read -r line; do
            echo "check-layers: ${line#"$root"/}: a system's own code belongs in its _posix/_windows file"
            breaches=$((breaches + 1))
        done < <(grep -rnE --include='*.h' --include='*.cpp' \
            '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif).*(_WIN32|_WIN64|_MSC_VER|__MINGW|__linux|__unix|__APPLE__)' \
            "$root/$folder" | grep -vE '_(posix|windows|linux)\.cpp:' || true)
    done
    return $((breaches > 0))
}

# A system test planted in a shared file must be found, one in a seam file must not.
self_test_os_seams() {
    local copy=$1 failed=0 file
    local test=$'#ifdef _WIN32\n#endif'
    if ! check_os_seams "$copy" >/dev/null; then
        echo "check-layers self-test: the untouched tree has a system test outside the seams" >&2
        return 1
    fi
    if planted_found check_os_seams "$copy" vdrive/sector_io_windows.cpp "$test" \
        scsi/passthrough_linux.cpp $'#if defined(__linux__)\n#endif'; then
        echo "check-layers self-test: a seam file's system test reported" >&2
        return 1
    fi
    for file in scsi/mmc_commands.cpp fs/file_time.cpp vdrive/sector_io.h; do
        if ! planted_found check_os_seams "$copy" "$file" "$test"; then
            echo "check-layers self-test: missed the system test in $file" >&2
            failed=1
        fi
    done
    [ $failed -eq 0 ] && echo "check-layers self-test: ok (system tests outside the seams found)"
    return $failed
}

# Each planted include must make the check fail; the untouched copy must pass.
self_test() {
    local copy=$1 failed=0 plant file include line
    local plants=(
        "vdrive/media.cpp scsi/transport.h"
        "wire/sense.cpp scsi/qrxSCSILib.h"
        "engine/write_thread.cpp scsi/os_backend.h"
        "cli/main.cpp scsi/sg_translate.h"
        "cli/drive_choice.cpp vdrive/vdrive.h"
        "cli/ls_command.cpp fs/tree_listing.h"
        "scsi/drive_scan.cpp vdrive/backend.h"
        "scsi/drive_scan.cpp vdrive/recorder.h"
        "fs/qrxTree.cpp engine/burn_context.h"
        "wire/sense.cpp vdrive/vdrive.h"
        "server/main.cpp scsi/transport.h"
        "server/command_ring.cpp vdrive/backend.h"
        "component/qrxZavBPro.cpp <QString>"
        "engine/qrxCache.cpp <QtCore/QThread>"
        "app/form/display_text.cpp <QString>"
        "app/form/documentation.cpp <windows.h>"
        "app/form/ImageUnit.cpp app/qt/image_form_view.h"
        "app/form/image_folder.cpp engine/burn_context.h"
        "app/qt/main.cpp app/win32/main.cpp"
        "app/qt/image_form_view.cpp vdrive/vdrive.h"
    )
    if ! check "$copy" >/dev/null; then
        echo "check-layers self-test: the untouched tree fails" >&2
        return 1
    fi
    for plant in "${plants[@]}"; do
        read -r file include <<<"$plant"
        if [[ $include == \<* ]]; then
            line="#include $include"
        else
            line="#include \"$include\""
        fi
        if ! planted_found check "$copy" "$file" "$line"; then
            echo "check-layers self-test: missed $file including $include" >&2
            failed=1
        fi
    done
    [ $failed -eq 0 ] && echo "check-layers self-test: ok (${#plants[@]} planted includes found)"
    return $failed
}

# A copy of the product's folders to plant breaches in.
copy_tree() {
    local copy=$1 folder
    for folder in "${!allowed[@]}"; do
        [ -d "$here/$folder" ] && cp -r "$here/$folder" "$copy/"
    done
    return 0
}

# planted_found CHECK ROOT FILE LINE [FILE LINE ...]: appends each LINE to its FILE under ROOT,
# runs CHECK on ROOT, and puts the files back; true when CHECK reported a breach.
planted_found() {
    local check=$1 root=$2 found=0 i
    shift 2
    local plants=("$@")
    for ((i = 0; i < ${#plants[@]}; i += 2)); do
        [ -f "$root/${plants[i]}.orig" ] || cp "$root/${plants[i]}" "$root/${plants[i]}.orig"
        printf '%s\n' "${plants[i + 1]}" >>"$root/${plants[i]}"
    done
    "$check" "$root" >/dev/null || found=1
    for ((i = 0; i < ${#plants[@]}; i += 2)); do
        [ -f "$root/${plants[i]}.orig" ] && mv "$root/${plants[i]}.orig" "$root/${plants[i]}"
    done
    [ $found -eq 1 ]
}

if [ "${1:-}" = --self-test ]; then
    status=0
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' EXIT
    copy_tree "$copy"
    self_test "$copy" || status=1
    self_test_unit_cycles "$copy" || status=1
    self_test_os_seams "$copy" || status=1
    exit $status
fi
status=0
check "${1:-$here}" || status=1
check_unit_cycles "${1:-$here}" || status=1
check_os_seams "${1:-$here}" || status=1
[ $status -eq 0 ] && echo "check-layers: ok"
exit $status
