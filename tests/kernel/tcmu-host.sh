# shellcheck shell=sh disable=SC2154 # its variables are set by the sourcing script
# The host side shared by the TCMU tests: the skip when the kernel cannot serve a drive, the
# test ISO and the VM run with the served recorder. Sourced; expects $here, $cache, $vdrive,
# $work and the counters of report.sh.

# Exits 77 with "skipped: ..." when QEMU, the kernel or its target modules are missing.
skip_without_target() {
    if ! command -v qemu-system-x86_64 >/dev/null 2>&1; then
        echo "skipped: qemu-system-x86_64 not installed (Debian package qemu-system-x86)"
        exit 77
    fi
    kernel=$(find /boot -maxdepth 1 -name 'vmlinuz-*' 2>/dev/null | sed 's|.*/vmlinuz-||' | sort -V | tail -n 1)
    if [ -z "$kernel" ]; then
        echo "skipped: no kernel in /boot (Debian package linux-image-amd64)"
        exit 77
    fi
    for module in target_core_user tcm_loop; do
        if ! modprobe -S "$kernel" --show-depends "$module" >/dev/null 2>&1; then
            echo "skipped: kernel $kernel has no module $module (CONFIG_TCM_USER2, CONFIG_LOOPBACK_TARGET)"
            exit 77
        fi
    done
}

# make_iso FILE: a small ISO 9660 image holding readme.txt.
make_iso() {
    mkdir -p "$work/disc"
    echo "plivanto kernel test disc" >"$work/disc/readme.txt"
    head -c 300000 /dev/urandom >"$work/disc/noise.bin"
    if command -v genisoimage >/dev/null 2>&1; then
        genisoimage -quiet -V PLIVANTO -J -R -o "$1" "$work/disc"
    else
        xorriso -as mkisofs -quiet -V PLIVANTO -J -R -o "$1" "$work/disc" 2>/dev/null
    fi
    [ -s "$1" ] && return 0
    echo "FAIL making the test ISO: genisoimage or xorriso is needed"
    echo "0 passed, 1 failed"
    return 1
}

# boot_served OUT QEMU-RUN-ARGS...: runs /root/checks.sh in a VM that has the target modules
# and plivanto-vdrive; the output goes to OUT. False, counted as a failure, when the VM failed.
boot_served() {
    out=$1
    shift
    started=$(date +%s)
    python3 "$here/qemu-run.py" --cache "$cache" --memory 1024 --timeout 600 \
        --module target_core_user --module tcm_loop --module sg \
        --file "$vdrive:/bin/plivanto-vdrive" --file "$here/tcmu-guest.sh:/root/tcmu-guest.sh" \
        "$@" -- sh /root/checks.sh >"$out" 2>"$out.err"
    rc=$?
    if [ $rc -ne 0 ]; then
        failed=$((failed + 1))
        echo "FAIL the VM run failed (status $rc):"
        sed 's/^/    /' "$out.err" "$out"
        # Repeated by the summary, where a shortened log still shows it.
        { echo "# the end of the failed VM run $(basename "$out"):"; tail -n 15 "$out"; } \
            >>"$work/failed-runs"
        return 1
    fi
    echo "# $(basename "$out"): VM run took $(($(date +%s) - started)) s"
}
