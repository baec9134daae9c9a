# shellcheck shell=sh
# Inside the guest: plivanto-cli against the virtual recorder served by TCMU as a /dev/srN.
# shellcheck source=tests/kernel/tcmu-guest.sh
. /root/tcmu-guest.sh
cli() { plivanto-cli --drive "$sr" "$@" 2>&1; }
sectors=$(($(wc -c </root/cd.iso) / 2048))

rmmod tcm_loop
run no-module plivanto-vdrive serve virtual:cd-r:/root/cd-r.img
insmod /lib/modules/*-tcm_loop.ko
run bad-spec plivanto-vdrive serve virtual:cd-x:/root/cd-r.img

serve cd-r || exit 1
run attach sh -c "cat /sys/class/block/${sr#/dev/}/device/vendor /sys/class/block/${sr#/dev/}/device/model"
run second-server plivanto-vdrive serve virtual:dvd-r:/root/dvd-r.img
run info-blank cli info
run burn-cd-r cli burn --verify /root/cd.iso
run unserve-cd-r unserve
run disc-cd-r holds /root/cd-r.img /root/cd.iso

# The written disc as the kernel sees it, served afresh.
serve cd-r || exit 1
run dd sh -c "dd if=$sr bs=2048 count=$sectors 2>/dev/null | cmp - /root/cd.iso && echo same"
# The image read back through the kernel's sr driver, and the digest it prints.
# shellcheck disable=SC2016 # expanded by the inner shell
run read-image sh -c 'plivanto-cli --drive "$0" read /root/read.iso >/root/read.out 2>&1
    rc=$?
    cat /root/read.out
    cmp /root/read.iso /root/cd.iso && echo same
    grep -qx "SHA-256 of the image: $(sha256sum </root/cd.iso | cut -c1-64)" /root/read.out &&
        echo digest-same
    exit $rc' "$sr"
mkdir -p /mnt/disc
run mount sh -c "mount -t iso9660 -o ro $sr /mnt/disc && ls -1 /mnt/disc"
run burn-mounted cli burn /root/cd.iso
umount /mnt/disc
run ls cli ls
run burn-closed cli burn /root/cd.iso
unserve

for medium in dvd+rw dvd-r bd-re; do
    serve $medium || exit 1
    run burn-$medium cli burn --verify /root/cd.iso
    run unserve-$medium unserve
    run disc-$medium holds /root/$medium.img /root/cd.iso
done

serve cd-rw || exit 1
run burn-cd-rw cli burn /root/cd.iso
run erase-cd-rw cli erase --quick
run info-erased cli info
run unserve-cd-rw unserve
run state-cd-rw sh -c 'grep -c "^track" /root/cd-rw.img.state; true'

serve cd-rom /root/cd.iso || exit 1
run burn-rom cli burn /root/cd.iso
unserve

# Two recorders from one server, one LUN each: the kernel numbers them in the order served.
on() { node=$1; shift; plivanto-cli --drive "$node" "$@" 2>&1; }
serve_specs virtual:dvd+r:/root/two-a.img virtual:bd-r:/root/two-b.img || exit 1
run two-nodes sh -c 'echo /dev/sr*'
run two-info-sr0 on /dev/sr0 info
run two-info-sr1 on /dev/sr1 info
run two-burn-sr0 on /dev/sr0 burn --verify /root/cd.iso
run two-burn-sr1 on /dev/sr1 burn --verify /root/cd.iso
run two-unserve unserve
run two-disc-a holds /root/two-a.img /root/cd.iso
run two-disc-b holds /root/two-b.img /root/cd.iso

# One burn to both, where plivanto-cli takes several drives (else its parser refuses a second).
several_drives() { ! plivanto-cli --drive /dev/sr0 --drive /dev/sr1 drives 2>&1 | grep -q "At Most"; }
if several_drives; then
    serve_specs virtual:bd-r:/root/both-a.img virtual:bd-r:/root/both-b.img || exit 1
    run both-burn plivanto-cli burn /root/cd.iso --drive /dev/sr0 --drive /dev/sr1 --verify
    run both-unserve unserve
    run both-disc-a holds /root/both-a.img /root/cd.iso
    run both-disc-b holds /root/both-b.img /root/cd.iso
else
    run both-skipped true
fi

# Starts a 1x burn of big.iso in the background (its pid in $burn) and waits, at most 30 s,
# until it shows WRITING.
start_burn_and_wait_for_writing() {
    plivanto-cli --drive "$sr" burn --speed 1x /root/big.iso >/root/burn.out 2>&1 &
    burn=$!
    i=0
    while [ $i -lt 300 ] && ! grep -q WRITING /root/burn.out; do
        sleep 0.1
        i=$((i + 1))
    done
}

# Ctrl-C during a 1x burn.
dd if=/dev/urandom of=/root/big.iso bs=1M count=12 2>/dev/null
serve dvd+r || exit 1
start_burn_and_wait_for_writing
kill -INT $burn
wait $burn
rc=$?
echo "@@@ interrupt"
cat /root/burn.out
echo "@@@ rc $rc"
run info-interrupted cli info
run unserve-dvd+r unserve

# The server killed during a burn: a new one clears what it left at once, and the disc is
# as far as it was written.
serve dvd+rw || exit 1
start_burn_and_wait_for_writing
sleep 1
kill -KILL "$server"
wait "$server"
serve dvd+rw || exit 1
run restart cat /root/serve.log
wait $burn
echo "@@@ killed-burn"
tail -n 6 /root/burn.out
echo "@@@ rc $?"
run info-restarted cli info
run unserve-restarted unserve
# shellcheck disable=SC2016 # expanded by the inner shell
run disc-killed sh -c 'head -c "$(wc -c </root/dvd+rw.img)" /root/big.iso | cmp - /root/dvd+rw.img &&
    echo "the disc file holds the start of the image"'
true
