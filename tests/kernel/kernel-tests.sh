#!/bin/sh
# The Linux SG_IO backend against a real kernel: boots Debian's kernel under QEMU with one
# emulated CD/DVD drive (a CD-size ISO, a DVD-size ISO, or empty) on virtio-scsi and on IDE,
# and checks what a static plivanto-cli (and, when given, the transport probe) reports there.
#
# usage: kernel-tests.sh [--cache DIR] PLIVANTO_CLI [SG_PROBE]
#   PLIVANTO_CLI  a statically linked plivanto-cli (cmake -DPLIVANTO_STATIC=ON)
#   SG_PROBE      optional: the static kernel_sg_probe, which drives os::Open/os::Send alone
#   --cache DIR   where the unpacked kernel is kept between runs (default: beside the CLI)
#
# Prints "ok ..." or "FAIL ..." per check and "N passed, N failed"; exits 1 when a check
# failed. Exits 77 with "skipped: ..." only when QEMU or the kernel package is not installed.
set -u

here=$(cd "$(dirname "$0")" && pwd)
cache=
if [ "${1:-}" = --cache ]; then
    cache=$2
    shift 2
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    sed -n '6,9s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
cli=$1
probe=${2:-}
for f in "$cli" $probe; do
    [ -x "$f" ] || { echo "kernel-tests: not an executable: $f" >&2; exit 2; }
done
[ -n "$cache" ] || cache=$(cd "$(dirname "$cli")" && pwd)/kernel-cache

if ! command -v qemu-system-x86_64 >/dev/null 2>&1; then
    echo "skipped: qemu-system-x86_64 not installed (Debian package qemu-system-x86)"
    exit 77
fi
if ! ls /boot/vmlinuz-* >/dev/null 2>&1; then
    echo "skipped: no kernel in /boot (Debian package linux-image-amd64)"
    exit 77
fi

begun=$(date +%s)
work=$(mktemp -d "${TMPDIR:-/tmp}/kernel-tests.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
passed=0
failed=0

# --- media ------------------------------------------------------------------------------

mkdir "$work/disc"
echo "plivanto kernel test disc" > "$work/disc/readme.txt"
if command -v genisoimage >/dev/null 2>&1; then
    genisoimage -quiet -V PLIVANTO -J -R -o "$work/cd.iso" "$work/disc"
elif command -v xorriso >/dev/null 2>&1; then
    xorriso -as mkisofs -quiet -V PLIVANTO -J -R -o "$work/cd.iso" "$work/disc" 2>/dev/null
fi
if [ ! -s "$work/cd.iso" ]; then
    echo "FAIL making the test ISO: genisoimage or xorriso is needed"
    echo "0 passed, 1 failed"
    exit 1
fi
# QEMU reports DVD-ROM for any image larger than 737,280,000 bytes (an 80-minute CD); a
# sparse tail keeps the DVD-size image cheap.
cp "$work/cd.iso" "$work/dvd.iso"
truncate -s 800M "$work/dvd.iso"

# --- the guest side ---------------------------------------------------------------------

# Each block prints "@@@ NAME", its output, then "@@@ rc STATUS".
cat > "$work/checks.sh" <<'EOF'
export PLIVANTO_VIRTUAL_DRIVE=none
run() { name=$1; shift; echo "@@@ $name"; "$@"; echo "@@@ rc $?"; }
run drives sh -c 'plivanto-cli drives 2>&1'
run info sh -c 'plivanto-cli --drive /dev/sr0 info 2>&1'
run trace sh -c 'plivanto-cli --trace --drive /dev/sr0 info 2>&1 >/dev/null'
run missing sh -c 'plivanto-cli --drive /dev/sr31 info 2>&1'
[ -x /bin/sg_probe ] && run probe sg_probe
# A burn is refused before it writes: for the read-only disc, and first of all while the
# system has the disc mounted.
run burn sh -c 'plivanto-cli --drive /dev/sr0 burn /root/checks.sh 2>&1'
mkdir -p /mnt/disc
if mount -t iso9660 -o ro /dev/sr0 /mnt/disc 2>/dev/null; then
    run burn-mounted sh -c 'plivanto-cli --drive /dev/sr0 burn /root/checks.sh 2>&1'
    umount /mnt/disc
fi
true
EOF

# shellcheck source=tests/kernel/report.sh
. "$here/report.sh"

# --- one VM per bus and medium ----------------------------------------------------------

# boot BUS MEDIUM DRIVE-ARGS...: runs checks.sh in a VM; the output goes to $work/BUS-MEDIUM.
boot() {
    bus=$1 medium=$2
    shift 2
    out="$work/$bus-$medium"
    set -- "$@" --file "$cli:/bin/plivanto-cli" --file "$work/checks.sh:/root/checks.sh"
    [ -n "$probe" ] && set -- "$@" --file "$probe:/bin/sg_probe"
    started=$(now_ms)
    python3 "$here/qemu-run.py" --cache "$cache" "$@" -- sh /root/checks.sh > "$out" 2> "$out.err"
    rc=$?
    ms=$(($(now_ms) - started))
    if [ $rc -eq 77 ]; then
        sed -n 's/^skipped: /skipped: /p' "$out.err"
        exit 77
    fi
    if [ $rc -ne 0 ]; then
        failed=$((failed + 1))
        echo "FAIL $bus $medium: the VM run failed (status $rc):"
        sed 's/^/    /' "$out.err" "$out"
        return 1
    fi
    echo "# $bus $medium: VM run took $((ms / 1000)).$((ms % 1000 / 100)) s"
    return 0
}

for bus in virtio-scsi ide; do
    case $bus in
        virtio-scsi) product="QEMU CD-ROM" ;;
        ide) product="QEMU DVD-ROM" ;;
    esac

    if boot "$bus" cd --drive "$bus:$work/cd.iso"; then
        out="$work/$bus-cd"
        check "$bus cd: drives lists /dev/sr0 with QEMU's vendor and product" \
            "$out" drives 0 -e "/dev/sr0: QEMU  *$product"
        check "$bus cd: info reports disc type 1 (CD-ROM)" "$out" info 0 -x "disc type: 1 (CD-ROM)"
        check "$bus cd: info reports not erasable" "$out" info 0 -x "erasable: no"
        check "$bus cd: --trace shows GET CONFIGURATION answered good" \
            "$out" trace 0 -E '^scsi: GET CONFIGURATION 46 ([0-9a-f]{2} ){9}in [0-9]+ -> good$'
        check "$bus cd: an absent device is an error that names the reason" \
            "$out" missing 1 -i "no such"
        check "$bus cd: a burn to the read-only disc is refused before it writes" \
            "$out" burn 1 -x "Write ISO image failed: Cannot write the CD-ROM disc: it is a read-only disc."
        check "$bus cd: a burn while the disc is mounted is refused: the drive is in use" \
            "$out" burn-mounted 1 -e "Write ISO image failed: The drive is in use"
        if [ -n "$probe" ]; then
            check "$bus cd: probe reads the ISO's volume descriptor" "$out" probe - \
                -x "/dev/sr0 read 16: good CD001 residual 0"
            check "$bus cd: probe sees profile 0008h" "$out" probe - -x "/dev/sr0 profile: good 0008"
        fi
    fi

    if boot "$bus" dvd --drive "$bus:$work/dvd.iso"; then
        out="$work/$bus-dvd"
        check "$bus dvd: info reports disc type 4 (DVD-ROM)" "$out" info 0 -x "disc type: 4 (DVD-ROM)"
        [ -n "$probe" ] &&
            check "$bus dvd: probe sees profile 0010h" "$out" probe - -x "/dev/sr0 profile: good 0010"
    fi

    # The empty drive is sr0; on virtio-scsi ten more empty drives check the scan's order.
    extra=
    if [ "$bus" = virtio-scsi ]; then
        extra=$(printf ' --drive virtio-scsi%.0s' 1 2 3 4 5 6 7 8 9 10)
    fi
    # shellcheck disable=SC2086
    if boot "$bus" empty --drive "$bus" $extra; then
        out="$work/$bus-empty"
        check "$bus empty: drives lists /dev/sr0 with QEMU's vendor and product" \
            "$out" drives 0 -e "/dev/sr0: QEMU  *$product"
        check "$bus empty: info reports disc type 0 (none)" "$out" info - -x "disc type: 0 (none)"
        check "$bus empty: --trace shows the drive's NOT READY, medium not present" \
            "$out" trace - -E -e '-> check 02/3a/00$'
        if [ "$bus" = virtio-scsi ]; then
            same "$bus empty: drives lists sr0 to sr10 in number order" \
                "$(block "$out" drives | grep -o '/dev/sr[0-9]*' | tr '\n' ' ')" \
                "/dev/sr0 /dev/sr1 /dev/sr2 /dev/sr3 /dev/sr4 /dev/sr5 /dev/sr6 /dev/sr7 /dev/sr8 /dev/sr9 /dev/sr10 "
        fi
        if [ -n "$probe" ]; then
            check "$bus empty: probe gets CHECK CONDITION 02/3a/00 delivered with its sense" \
                "$out" probe - -x "/dev/sr0 test unit ready: check 02/3a/00"
            check "$bus empty: probe finds the drive at 0:0:0" "$out" probe - -x "/dev/sr0 address: 0:0:0"
        fi
    fi
done

echo "# kernel tests took $(($(date +%s) - begun)) s"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
