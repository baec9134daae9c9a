# shellcheck shell=sh
# What the peer burning programs must have done with the served recorder (the blocks of
# tcmu-peer-checks.sh). Sourced by tcmu-tests.sh.

# burned OUT TAG LABEL: the program ended well and the disc file holds the image.
burned() {
    check "$3" "$1" "$2" 0 -e .
    check "$3: the disc file holds the image" "$1" "disc-$2" 0 -x "the disc file holds the image"
}

check_peers() {
    o=$1
    check "dvd+rw-mediainfo: a blank DVD+RW" "$o" mediainfo-blank 0 -E "Mounted Media: +1Ah, DVD\+RW"
    check "dvd+rw-mediainfo: its disc status" "$o" mediainfo-blank 0 -E "Disc status: +blank"
    burned "$o" growisofs-dvd+rw "growisofs -Z on DVD+RW"
    check "dvd+rw-mediainfo: the written DVD+RW's capacity" "$o" mediainfo-dvd+rw 0 \
        -E "READ CAPACITY: +2295104\*2048"
    burned "$o" growisofs-dvd-r "growisofs -Z on DVD-R"
    check "dvd+rw-mediainfo: the written DVD-R is appendable" "$o" mediainfo-dvd-r 0 \
        -E "Disc status: +appendable"
    check "dvd+rw-mediainfo: the written DVD-R's readable size" "$o" mediainfo-dvd-r 0 \
        -E "READ CAPACITY: +336\*2048"
    burned "$o" growisofs-bd-re "growisofs -Z on BD-RE"
    check "dvd+rw-mediainfo: the BD-RE" "$o" mediainfo-bd-re 0 -E "Mounted Media: +43h, BD-RE"
    check "wodim -prcap: the recorder writes CD-R" "$o" prcap 0 -x "  Does write CD-R media"
    burned "$o" wodim-cd-r "wodim -tao on CD-R"
    check "cdrskin -atip: the written CD-R is full" "$o" atip-cd-r 0 -e "burn_disc_full"
    check "cdrskin -atip: the CD-R's lead-out" "$o" atip-cd-r 0 \
        -x "  ATIP start of lead out: 359849 (79:59/74)"
    check "xorriso -toc: the CD-R is closed" "$o" toc-cd-r 0 -x "Media status : is written , is closed"
    check "xorriso -toc: its ISO session" "$o" toc-cd-r 0 -E "^ISO session +: +1 , +0 , +329s , PLIVANTO"
    burned "$o" wodim-cd-rw "wodim -tao on CD-RW"
    check "wodim blank=fast on CD-RW" "$o" wodim-blank 0 -e .
    check "wodim blank=fast leaves no track" "$o" state-wodim-blank 0 -x 0
    burned "$o" cdrskin-cd-r "cdrskin on CD-R (session at once, SEND CUE SHEET)"
    burned "$o" cdrskin-tao-cd-r "cdrskin -tao on CD-R"
    check "cdrskin -atip: a blank CD-RW is erasable" "$o" atip-blank 0 -x "  Is erasable"
    burned "$o" cdrskin-dvd+rw "cdrskin on DVD+RW"
    burned "$o" cdrskin-bd-re "cdrskin on BD-RE"
    burned "$o" cdrskin-dvd-r "cdrskin on DVD-R"
    burned "$o" xorriso-cd-rw "wodim -tao on CD-RW before xorriso blanks it"
    check "xorriso -blank as_needed on a written CD-RW" "$o" xorriso-blank 0 \
        -x "Media status : is blank"
    check "xorriso's blank leaves no track" "$o" state-xorriso-blank 0 -x 0
}
