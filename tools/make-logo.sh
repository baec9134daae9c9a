#!/usr/bin/env bash
# Draws the program's pictures with ImageMagick: the window's logo (325 x 64) and the
# desktop icon (64 and 256 pixels). The PNGs are checked in; run this after changing them.
set -euo pipefail
cd "$(dirname "$0")/../app/resources"

disc() { # size: a recordable disc with a written band and a laser spot
    local s=$1 c=$(($1 / 2))
    local r=$((s * 30 / 64)) band=$((s * 22 / 64)) hub=$((s * 11 / 64)) hole=$((s * 9 / 128))
    convert -size "${s}x${s}" xc:none \
        -fill 'radial-gradient:#f4f8ff-#3f6f9f' \
        -fill '#a9c8ea' -stroke '#1f3f66' -strokewidth $((s / 32 + 1)) \
        -draw "circle $c,$c $c,$((c - r))" \
        -fill none -stroke '#2f6fae' -strokewidth $((s * 9 / 64)) \
        -draw "circle $c,$c $c,$((c - band))" \
        -fill '#e3edf8' -stroke '#1f3f66' -strokewidth $((s / 40 + 1)) \
        -draw "circle $c,$c $c,$((c - hub))" \
        -fill white -draw "circle $c,$c $c,$((c - hole))" \
        -fill '#e8402a' -stroke none \
        -draw "circle $((s * 51 / 64)),$((s * 19 / 64)) $((s * 51 / 64)),$((s * 15 / 64))" \
        "PNG32:$2"
}

disc 64 icon-64.png
disc 256 icon-256.png
disc 56 /tmp/plivanto-logo-disc.png
convert -size 325x64 xc:none \
    /tmp/plivanto-logo-disc.png -geometry +4+4 -composite \
    -font Liberation-Sans-Bold -pointsize 34 -fill '#1f3f66' -annotate +70+38 'Plivanto' \
    -font Liberation-Sans -pointsize 12 -fill '#4a6a8a' -annotate +72+55 'CD, DVD and Blu-ray image recorder' \
    "PNG32:logo.png"
rm -f /tmp/plivanto-logo-disc.png
