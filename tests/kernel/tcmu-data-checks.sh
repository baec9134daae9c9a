# shellcheck shell=sh
# Inside the guest: data discs that plivanto-cli burns from folders, with a second session
# appended, mounted by the kernel from the served recorder and compared file by file.
# shellcheck source=tests/kernel/tcmu-guest.sh
. /root/tcmu-guest.sh
cli() { plivanto-cli --drive "$sr" "$@" 2>&1; }

# Two source folders: A for the first session, B (and a new copy of A/one.txt) for the second.
mkdir -p /root/A/sub/deeper /root/A/empty-folder /root/B
echo one >/root/A/one.txt
dd if=/dev/urandom of=/root/A/sub/deeper/data.bin bs=1000 count=300 2>/dev/null
: >/root/A/empty.txt
dd if=/dev/urandom of=/root/B/two.bin bs=1000 count=150 2>/dev/null
echo "one, second version" >/root/new-one.txt

# same_tree MOUNTED CASE SOURCE...: every file of each SOURCE folder equals the mounted copy;
# with CASE "lower" the mounted names are in lower case (plain ISO 9660 names as Linux shows
# them).
same_tree() {
    mounted=$1
    fold=$2
    shift 2
    bad=0
    for src in "$@"; do
        for f in $(cd "$src" && find . -type f); do
            on_disc="$(basename "$src")/$f"
            [ "$fold" = lower ] && on_disc=$(echo "$on_disc" | tr '[:upper:]' '[:lower:]')
            cmp "$src/$f" "$mounted/$on_disc" || bad=1
        done
    done
    [ $bad -eq 0 ] && echo "the mounted files equal their sources"
}

# append_and_mount DISC MEDIUM TYPE [OPTION]: folder A burned, B appended (with a new copy of
# A/one.txt), and the disc mounted afresh as TYPE; each burn with OPTION.
append_and_mount() {
    disc=$1 # not "name": run sets that
    medium=$2
    type=$3
    shift 3
    serve "$medium" "/root/$disc.img" || exit 1
    run "data-$disc" cli burn-files "$@" /root/A
    run "append-$disc" cli burn-files "$@" --append --replace --verify \
        A/one.txt=/root/new-one.txt /root/B
    unserve >/dev/null
    # The kernel reads the disc afresh: the last session, or the one grown in place.
    serve "$medium" "/root/$disc.img" || exit 1
    run "mount-$disc" sh -c "mount -t $type -o ro $sr /mnt/disc && find /mnt/disc | sort"
    run "files-$disc" sh -c 'cmp /root/new-one.txt /mnt/disc/A/one.txt &&
        cmp /root/A/sub/deeper/data.bin /mnt/disc/A/sub/deeper/data.bin &&
        cmp /root/B/two.bin /mnt/disc/B/two.bin && echo "both sessions read back"'
    umount /mnt/disc
    unserve >/dev/null
}

mkdir -p /mnt/disc
for medium in dvd+r cd-r dvd+rw; do
    append_and_mount "$medium" "$medium" iso9660
done
# A UDF bridge grown in place: the kernel finds the new anchor at sector 256.
append_and_mount bd-re-udf bd-re udf --udf

# One disc mounted through each of its file systems.
serve bd-re || exit 1
run data-udf cli burn-files --udf --iso9660-1999 /root/A /root/B
for way in "iso9660" "iso9660 -o norock" "iso9660 -o norock,nojoliet" "udf"; do
    # Not "name": run keeps the block's name there.
    fsname=$(echo "$way" | tr -c 'a-z0-9\n' _)
    fold=as-is
    case $way in *nojoliet*) fold=lower ;; esac
    # shellcheck disable=SC2086 # the mount options are words
    run "mount-$fsname" sh -c "mount -t $way -o ro $sr /mnt/disc && ls -1 /mnt/disc"
    run "same-$fsname" same_tree /mnt/disc $fold /root/A /root/B
    umount /mnt/disc
done
unserve >/dev/null

# The two-session CD-R read back: the image holds both sessions in place, so the kernel mounts
# it as a file and finds every file; the space between the sessions is no damage.
serve cd-r /root/cd-r.img || exit 1
run read-sessions cli read /root/cd-r-read.iso
run read-whole cli read --whole /root/cd-r-whole.iso
unserve >/dev/null
run read-mount sh -c 'mount -t iso9660 -o loop,ro /root/cd-r-read.iso /mnt/disc &&
    cmp /root/new-one.txt /mnt/disc/A/one.txt &&
    cmp /root/A/sub/deeper/data.bin /mnt/disc/A/sub/deeper/data.bin &&
    cmp /root/B/two.bin /mnt/disc/B/two.bin && echo "the read image holds both sessions"'
umount /mnt/disc

# A session stopped part way (SIGTERM once its first sectors reached the disc) lists a file
# whose data the disc does not hold: ls names it, an append refuses the session, and one added
# to the session before it is what the kernel mounts.
mkdir -p /root/C/a
dd if=/dev/urandom of=/root/C/a/big.bin bs=1000 count=8000 2>/dev/null
serve dvd+r /root/cut.img || exit 1
run cut-first cli burn-files /root/A
plivanto-cli --trace --drive "$sr" burn-files --append --speed 1x /root/C >/root/cut.out 2>&1 &
burn=$!
i=0
while [ $i -lt 300 ] && ! grep -q 'scsi: WRITE(10)' /root/cut.out; do
    sleep 0.1
    i=$((i + 1))
done
kill -TERM $burn
wait $burn
run cut-stopped grep -h 'Aborted by user' /root/cut.out
run cut-ls cli ls
run cut-append cli burn-files --append /root/B
run cut-earlier cli burn-files --append --session 1 --verify /root/B
unserve >/dev/null
serve dvd+r /root/cut.img || exit 1
run cut-mount sh -c 'mount -t iso9660 -o ro '"$sr"' /mnt/disc && cmp /root/A/one.txt /mnt/disc/A/one.txt &&
    cmp /root/B/two.bin /mnt/disc/B/two.bin && ! [ -e /mnt/disc/C ] &&
    echo "session 1 and the added files read back"'
umount /mnt/disc
unserve >/dev/null
true
