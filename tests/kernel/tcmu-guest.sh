# shellcheck shell=sh
# Sourced by the guest scripts of the TCMU tests: serving a recorder as a /dev/srN and the
# blocks that the host reads ("@@@ NAME", the lines, "@@@ rc STATUS").
export PLIVANTO_VIRTUAL_DRIVE=none
run() { name=$1; shift; echo "@@@ $name"; "$@"; echo "@@@ rc $?"; }

# The served drive's node in $sr: /dev/sr0, unless a program still holds the node of a drive
# removed under it (a killed server's), which keeps that number taken until it lets go.
find_sr() {
    sr=
    for node in /dev/sr*; do
        [ -b "$node" ] && sr=$node
    done
    [ -n "$sr" ]
}

# serve MEDIUM [FILE]: the recorder of FILE (default /root/MEDIUM.img) served until unserve.
serve() {
    serve_specs "virtual:$1:${2:-/root/$1.img}"
}
# serve_specs SPEC...: one server for all the recorders, one LUN each; waits until the kernel
# shows a /dev/srN for each.
serve_specs() {
    : >/root/serve.log
    plivanto-vdrive serve "$@" >>/root/serve.log 2>&1 &
    server=$!
    i=0
    while [ $i -lt 300 ] && ! { [ "$(grep -c serving /root/serve.log)" -eq $# ] &&
        [ "$(count_sr)" -ge $# ] && find_sr; }; do
        kill -0 $server 2>/dev/null || break
        sleep 0.1
        i=$((i + 1))
    done
    if [ "$(count_sr)" -lt $# ] || ! find_sr; then
        echo "no /dev/sr* for each of $*:"
        cat /root/serve.log
        return 1
    fi
}
count_sr() {
    n=0
    for node in /dev/sr*; do
        [ -b "$node" ] && n=$((n + 1))
    done
    echo $n
}
unserve() {
    kill -TERM "$server"
    wait "$server"
    rc=$?
    i=0
    while [ -e "$sr" ] && [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    echo "server exit $rc"
    cat /root/serve.log
    return $rc
}

# holds DISC IMAGE: the disc file begins with the image.
holds() {
    if head -c "$(wc -c <"$2")" "$1" | cmp -s - "$2"; then
        echo "the disc file holds the image"
    else
        echo "the disc file differs from the image"
        return 1
    fi
}
