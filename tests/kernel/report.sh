# shellcheck shell=sh
# The host side of the kernel tests, sourced by them: the blocks that a guest script prints
# ("@@@ NAME", its lines, "@@@ rc STATUS") and the "ok"/"FAIL" lines counted in $passed and
# $failed.

# The lines of block NAME in FILE; its exit status with "rc".
block() {
    awk -v name="$2" '$1 == "@@@" && $2 == name { on = 1; next }
                      $1 == "@@@" && $2 == "rc" && on { exit }
                      on { print }' "$1"
}
block_rc() {
    awk -v name="$2" '$1 == "@@@" && $2 == name { on = 1; next }
                      $1 == "@@@" && $2 == "rc" && on { print $3; exit }' "$1"
}

# check LABEL OUTPUT-FILE BLOCK EXPECTED-RC GREP-ARGS...: the block ended with EXPECTED-RC
# (or any status when "-") and grep finds the pattern in its lines.
check() {
    label=$1 out=$2 name=$3 want=$4
    shift 4
    rc=$(block_rc "$out" "$name")
    if { [ "$want" = - ] && [ -n "$rc" ]; } || [ "$rc" = "$want" ]; then
        if block "$out" "$name" | grep -q "$@"; then
            passed=$((passed + 1))
            echo "ok $label"
            return
        fi
    fi
    failed=$((failed + 1))
    echo "FAIL $label (exit status ${rc:-none}, wanted $want); the output was:"
    block "$out" "$name" | sed 's/^/    /'
}

same() {
    if [ "$2" = "$3" ]; then
        passed=$((passed + 1))
        echo "ok $1"
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n    got:    %s\n    wanted: %s\n' "$1" "$2" "$3"
    fi
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
