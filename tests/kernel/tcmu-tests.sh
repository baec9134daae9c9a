#!/bin/sh
# The virtual recorder as a drive of a real kernel: boots Debian's kernel under QEMU with no
# emulated drive; inside, plivanto-vdrive serves the recorder through the kernel's SCSI target
# (target_core_user behind tcm_loop), the kernel attaches it as /dev/sr0, and plivanto-cli
# burns, erases, verifies and lists through SG_IO, while the kernel itself reads and mounts
# the written disc. Each disc file is compared with the image inside the guest.
#
# usage: tcmu-tests.sh [--cache DIR] PLIVANTO_CLI PLIVANTO_VDRIVE
#   PLIVANTO_CLI     a statically linked plivanto-cli (cmake -DPLIVANTO_STATIC=ON)
#   PLIVANTO_VDRIVE  a statically linked plivanto-vdrive (same build)
#   --cache DIR      where the unpacked kernel is kept between runs (default: beside the CLI)
#
# Prints "ok ..." or "FAIL ..." per check and "N passed, N failed"; exits 1 when a check
# failed. Exits 77 with "skipped: ..." when QEMU, the kernel package or the kernel's target
# modules are missing.
set -u

here=$(cd "$(dirname "$0")" && pwd)
cache=
if [ "${1:-}" = --cache ]; then
    cache=$2
    shift 2
fi
if [ $# -ne 2 ]; then
    sed -n '8,11s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
cli=$1
vdrive=$2
for f in "$cli" "$vdrive"; do
    [ -x "$f" ] || { echo "tcmu-tests: not an executable: $f" >&2; exit 2; }
done
[ -n "$cache" ] || cache=$(cd "$(dirname "$cli")" && pwd)/kernel-cache

# shellcheck source=tests/kernel/tcmu-host.sh
. "$here/tcmu-host.sh"
skip_without_target

begun=$(date +%s)
work=$(mktemp -d "${TMPDIR:-/tmp}/tcmu-tests.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
passed=0
failed=0
# shellcheck source=tests/kernel/report.sh
. "$here/report.sh"
# shellcheck source=tests/kernel/tcmu-peer-report.sh
. "$here/tcmu-peer-report.sh"

make_iso "$work/cd.iso" || exit 1
out="$work/cli"
if boot_served "$out" --file "$cli:/bin/plivanto-cli" --file "$work/cd.iso:/root/cd.iso" \
    --file "$here/tcmu-cli-checks.sh:/root/checks.sh"; then
    check "without tcm_loop the server says so" "$out" no-module 1 \
        -x "plivanto-vdrive: the kernel module tcm_loop is not loaded (modprobe tcm_loop)"
    check "a malformed drive spec is refused" "$out" bad-spec 1 -e "unknown medium"
    check "the kernel attaches the served recorder as sr0" "$out" attach 0 -i plivanto
    check "a second server is refused while one serves" "$out" second-server 1 \
        -e "another plivanto-vdrive is serving a drive"
    check "info of a blank CD-R through /dev/sr0" "$out" info-blank 0 -x "disc type: 2 (CD-R)"
    for medium in cd-r dvd+rw dvd-r bd-re; do
        check "burn --verify on $medium through /dev/sr0" "$out" "burn-$medium" 0 -i "verif"
        check "the server ends on SIGTERM after the $medium burn" "$out" "unserve-$medium" 0 \
            -x "server exit 0"
        check "the $medium disc file holds the image" "$out" "disc-$medium" 0 -x \
            "the disc file holds the image"
    done
    check "dd of /dev/sr0 returns the image" "$out" dd 0 -x same
    check "read of the served disc writes the image" "$out" read-image 0 -x same
    check "read of the served disc prints the image's SHA-256" "$out" read-image 0 -x digest-same
    check "the kernel mounts the disc as iso9660 and lists its file" "$out" mount 0 -x readme.txt
    check "a burn refuses the mounted disc" "$out" burn-mounted 1 -e "Write ISO image failed: The drive is in use"
    check "ls of the burned disc" "$out" ls 0 -e readme.txt
    check "a burn refuses the closed CD-R before it writes" "$out" burn-closed 1 -e "Write ISO image failed: "
    check "a burn refuses a CD-ROM before it writes" "$out" burn-rom 1 \
        -x "Write ISO image failed: Cannot write the CD-ROM disc: it is a read-only disc."
    check "one server serves two recorders as sr0 and sr1" "$out" two-nodes 0 -x "/dev/sr0 /dev/sr1"
    check "sr0 is the first recorder served" "$out" two-info-sr0 0 -x "disc type: 11 (DVD+R)"
    check "sr1 is the second recorder served" "$out" two-info-sr1 0 -e "disc type: .*(BD-R"
    for node in sr0 sr1; do
        check "burn --verify through /dev/$node of the two" "$out" "two-burn-$node" 0 -i "verif"
    done
    check "the two-drive server ends on SIGTERM" "$out" two-unserve 0 -x "server exit 0"
    check "the first disc file of the two holds the image" "$out" two-disc-a 0 \
        -x "the disc file holds the image"
    check "the second disc file of the two holds the image" "$out" two-disc-b 0 \
        -x "the disc file holds the image"
    if [ -n "$(block_rc "$out" both-skipped)" ]; then
        echo "skipped: one burn to two served drives (plivanto-cli takes one --drive)"
    else
        for node in sr0 sr1; do
            check "one burn --verify to /dev/sr0 and /dev/sr1 verifies /dev/$node" "$out" \
                both-burn 0 -x "/dev/$node: Verifying done, all files okay."
        done
        check "the two-drive server ends on SIGTERM after the one burn" "$out" both-unserve 0 \
            -x "server exit 0"
        for disc in a b; do
            check "disc file $disc of the one burn holds the image" "$out" "both-disc-$disc" 0 \
                -x "the disc file holds the image"
        done
    fi
    check "burn on cd-rw" "$out" burn-cd-rw 0 -e .
    check "erase --quick on cd-rw" "$out" erase-cd-rw 0 -e .
    check "the quickly erased CD-RW reads as blank" "$out" info-erased 0 -x "sessions: 0"
    check "the quickly erased CD-RW's state has no track" "$out" state-cd-rw 0 -x 0
    check "Ctrl-C aborts the burn" "$out" interrupt 1 -e "Aborted by user"
    check "the drive answers after the aborted burn" "$out" info-interrupted 0 -x \
        "disc type: 11 (DVD+R)"
    check "the server ends on SIGTERM after the aborted burn" "$out" unserve-dvd+r 0 \
        -x "server exit 0"
    check "a server started after one was killed serves the drive again" "$out" restart 0 \
        -x "plivanto-vdrive: serving virtual:dvd+rw:/root/dvd+rw.img"
    check "the burn whose server was killed fails" "$out" killed-burn 0 -e "Write done with error"
    check "the disc written until the kill loads" "$out" info-restarted 0 -x "disc type: 10 (DVD+RW)"
    check "the server ends on SIGTERM after the restart" "$out" unserve-restarted 0 \
        -x "server exit 0"
    check "the disc file holds what was written before the kill" "$out" disc-killed 0 \
        -x "the disc file holds the start of the image"
fi

# Data discs from folders: the kernel mounts what plivanto-cli burned.
out="$work/data"
if boot_served "$out" --module udf --module loop --file "$cli:/bin/plivanto-cli" \
    --file "$here/tcmu-data-checks.sh:/root/checks.sh"; then
    for medium in dvd+r cd-r dvd+rw bd-re-udf; do
        check "burn-files of a folder on $medium" "$out" "data-$medium" 0 -x "Write done."
        check "burn-files --append on $medium, read back" "$out" "append-$medium" 0 \
            -x "Verifying done, all files okay."
        check "the kernel mounts $medium afresh and sees both sessions' files" "$out" \
            "mount-$medium" 0 -x /mnt/disc/B/two.bin
        check "the files of both sessions of $medium read back" "$out" "files-$medium" 0 \
            -x "both sessions read back"
    done
    check "burn-files --udf --iso9660-1999" "$out" data-udf 0 -x "Write done."
    for way in iso9660 iso9660__o_norock iso9660__o_norock_nojoliet udf; do
        check "the kernel mounts the data disc as $way" "$out" "mount-$way" 0 -ix A
        check "the files read back through $way" "$out" "same-$way" 0 \
            -x "the mounted files equal their sources"
    done
    check "read of the two-session CD-R" "$out" read-sessions 0 -e .
    check "read --whole of the two-session CD-R finds no damage" "$out" read-whole 0 -e .
    check "the kernel mounts the read image with both sessions' files" "$out" read-mount 0 \
        -x "the read image holds both sessions"
    check "a burn-files --append stopped by SIGTERM" "$out" cut-stopped 0 -e "Aborted by user"
    check "ls names the file the stopped session does not hold" "$out" cut-ls 1 \
        -e "not completely written"
    check "an append refuses the stopped session" "$out" cut-append 1 \
        -e "give --append --session 1"
    check "an append to session 1 instead verifies" "$out" cut-earlier 0 \
        -x "Verifying done, all files okay."
    check "the kernel mounts session 1 with the added files" "$out" cut-mount 0 \
        -x "session 1 and the added files read back"
fi

# Other burning programs, with their shared libraries, against the same served recorder.
peers="growisofs dvd+rw-mediainfo wodim cdrskin xorriso"
missing=
for p in $peers; do
    command -v "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "skipped: the peer burning programs:$missing not installed (tools/install-deps.sh)"
else
    set --
    for p in $peers; do
        set -- "$@" --file "$(command -v "$p")"
    done
    out="$work/peers"
    if boot_served "$out" "$@" --file "$work/cd.iso:/root/cd.iso" \
        --file "$here/tcmu-peer-checks.sh:/root/checks.sh"; then
        check_peers "$out"
    fi
fi

echo "# TCMU kernel tests took $(($(date +%s) - begun)) s"
[ -f "$work/failed-runs" ] && cat "$work/failed-runs"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
