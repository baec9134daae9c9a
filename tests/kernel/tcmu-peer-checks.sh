# shellcheck shell=sh
# Inside the guest: other burning programs against the virtual recorder served by TCMU as
# /dev/sr0. Each burn is followed by a comparison of the disc file with the image.
# shellcheck source=tests/kernel/tcmu-guest.sh
. /root/tcmu-guest.sh
export HOME=/root

# peer NAME MEDIUM COMMAND...: a fresh blank disc of MEDIUM served, COMMAND run on it, the
# server stopped and the disc file compared with the image.
burn() {
    tag=$1 medium=$2
    shift 2
    rm -f "/root/$medium.img" "/root/$medium.img.state"
    serve "$medium" || return 1
    run "$tag" "$@"
    run "unserve-$tag" unserve
    run "disc-$tag" holds "/root/$medium.img" /root/cd.iso
}
# read_tool NAME MEDIUM COMMAND...: COMMAND run on the disc as the last burn left it.
read_tool() {
    tag=$1 medium=$2
    shift 2
    serve "$medium" || return 1
    run "$tag" "$@"
    unserve >/dev/null
}

read_tool mediainfo-blank dvd+rw dvd+rw-mediainfo /dev/sr0
burn growisofs-dvd+rw dvd+rw growisofs -Z /dev/sr0=/root/cd.iso
read_tool mediainfo-dvd+rw dvd+rw dvd+rw-mediainfo /dev/sr0
burn growisofs-dvd-r dvd-r growisofs -Z /dev/sr0=/root/cd.iso
read_tool mediainfo-dvd-r dvd-r dvd+rw-mediainfo /dev/sr0
burn growisofs-bd-re bd-re growisofs -Z /dev/sr0=/root/cd.iso
read_tool mediainfo-bd-re bd-re dvd+rw-mediainfo /dev/sr0

read_tool prcap cd-r wodim -prcap dev=/dev/sr0
burn wodim-cd-r cd-r wodim dev=/dev/sr0 -tao /root/cd.iso
read_tool atip-cd-r cd-r cdrskin -atip dev=/dev/sr0
read_tool toc-cd-r cd-r xorriso -outdev /dev/sr0 -toc
burn wodim-cd-rw cd-rw wodim dev=/dev/sr0 -tao /root/cd.iso
read_tool wodim-blank cd-rw wodim dev=/dev/sr0 blank=fast
run state-wodim-blank sh -c 'grep -c "^track" /root/cd-rw.img.state; true'

burn cdrskin-cd-r cd-r cdrskin dev=/dev/sr0 /root/cd.iso
burn cdrskin-tao-cd-r cd-r cdrskin -tao dev=/dev/sr0 /root/cd.iso
read_tool atip-blank cd-rw cdrskin -atip dev=/dev/sr0
burn cdrskin-dvd+rw dvd+rw cdrskin dev=/dev/sr0 /root/cd.iso
burn cdrskin-bd-re bd-re cdrskin dev=/dev/sr0 /root/cd.iso
burn cdrskin-dvd-r dvd-r cdrskin dev=/dev/sr0 /root/cd.iso
burn xorriso-cd-rw cd-rw wodim dev=/dev/sr0 -tao /root/cd.iso
read_tool xorriso-blank cd-rw xorriso -outdev /dev/sr0 -blank as_needed
run state-xorriso-blank sh -c 'grep -c "^track" /root/cd-rw.img.state; true'
true
