# shellcheck shell=bash
# What the benchmark scripts share, sourced by them: for bench/run-bench.sh and
# bench/run-data-bench.sh the Release tree of the tools, the work folder with its runs file,
# runs measured with GNU time, the 12x burn beside the latency probe and the load it runs
# under; for bench/bench-table.sh and bench/data-bench-table.sh the machine heading and the
# awk functions of their tables.

# bench_setup ROOT RUNS_NAME TARGET...: builds plivanto-cli, the 12x burn's two tools and the
# TARGETs in $PLIVANTO_BENCH_BUILD (default ROOT/build-bench), and makes the work folder
# $PLIVANTO_BENCH_DIR with an empty runs file RUNS_NAME. Sets build, cli, bufbench, probe,
# work (absolute), runs and mem (the folder in memory for the 12x burns, else work).
bench_setup() {
    local root=$1 runs_name=$2
    shift 2
    work=${PLIVANTO_BENCH_DIR:-/var/tmp/plivanto-bench}
    build=${PLIVANTO_BENCH_BUILD:-$root/build-bench}
    echo "== build ($build)"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIVANTO_WINDOW=OFF \
        -DPLIVANTO_BENCH=ON >/dev/null
    ninja -C "$build" -j "${PLIVANTO_JOBS:-2}" plivanto-cli plivanto-buffer-bench \
        plivanto-latency-probe "$@" >/dev/null
    # shellcheck disable=SC2034 # the scripts' own
    cli=$build/cli/plivanto-cli
    bufbench=$build/bench/plivanto-buffer-bench
    probe=$build/bench/plivanto-latency-probe

    mkdir -p "$work"
    work=$(cd "$work" && pwd)
    runs=$work/$runs_name
    : >"$runs"
    mem=${PLIVANTO_BENCH_MEMDIR:-/dev/shm}
    [ -d "$mem" ] && [ -w "$mem" ] || mem=$work
}

# bench_cli ROOT: sets cli to $PLIVANTO_CLI, or to plivanto-cli built alone (Release) in
# $PLIVANTO_BENCH_BUILD (default ROOT/build-bench).
bench_cli() {
    local root=$1 build
    cli=${PLIVANTO_CLI:-}
    [ -z "$cli" ] || return 0
    build=${PLIVANTO_BENCH_BUILD:-$root/build-bench}
    "$root/tools/install-deps.sh" cmake ninja-build g++ libcli11-dev libssl-dev time
    echo "== build ($build)"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIVANTO_WINDOW=OFF \
        >/dev/null
    ninja -C "$build" -j "${PLIVANTO_JOBS:-2}" plivanto-cli >/dev/null
    cli=$build/cli/plivanto-cli
}

# measure NAME COMMAND...: one line "NAME wall user sys maxrss_kb" in the runs file
measure() {
    local name=$1
    shift
    if ! /usr/bin/time -o "$work/time.txt" -f "%e %U %S %M" "$@" >"$work/out.txt" 2>&1; then
        echo "$name failed:" >&2
        tail -20 "$work/out.txt" >&2
        exit 1
    fi
    echo "$name $(tail -1 "$work/time.txt")" >>"$runs"
}

# probed_burn NAME SOURCE: burns SOURCE (an image, or a folder laid out first) with
# plivanto-buffer-bench to the 12x BD-R whose disc file lies in $mem, while a real-time
# thread's wake-up delays are measured for the same 20 s (chrt needs root; otherwise the probe
# runs at normal priority): one line "NAME key=value ..." in the runs file.
probed_burn() {
    local disc=$mem/plivanto-bench-disc12.img rt=()
    rm -f "$disc" "$disc.state"
    [ "$(id -u)" -eq 0 ] && command -v chrt >/dev/null && rt=(chrt -r 20)
    "${rt[@]}" "$probe" 20 >"$work/probe.txt" &
    local probing=$!
    "$bufbench" "$2" "$disc" >"$work/buffer.txt"
    wait "$probing"
    echo "$1 $(cat "$work/buffer.txt" "$work/probe.txt" | tr ' \n' '= ')" >>"$runs"
}

# start_loads: two processes that keep both cores busy and a third that writes 2 GiB files to
# the work folder's disk, over and over, until stop_loads (run on exit as well).
loads=()
start_loads() {
    trap stop_loads EXIT
    for _ in 1 2; do
        sh -c 'while :; do :; done' &
        loads+=($!)
    done
    # The writer stops its dd, by its process id, when it is stopped itself.
    sh -c "trap 'kill \$d 2>/dev/null; exit' TERM
while :; do
    dd if=/dev/zero of='$work/load.bin' bs=1M count=2048 conv=fsync status=none & d=\$!
    wait \$d
done" &
    loads+=($!)
    sleep 2
}
stop_loads() {
    if [ ${#loads[@]} -gt 0 ]; then
        kill "${loads[@]}" 2>/dev/null || true
    fi
    loads=()
}

# bench_machine WORK_DIR TEXT: the heading of a table, the machine and when it ran, then TEXT.
bench_machine() {
    local cpu ram fs
    cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
    ram=$(awk '/^MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)
    fs=$(df -T "$1" | awk 'NR == 2 {print $2}')
    echo
    echo "Machine: $cpu, $(nproc) cores, $ram RAM, Linux $(uname -r), $fs file system under $1"
    echo "Run on $(date -u '+%Y-%m-%d %H:%M UTC'); $2"
    echo
}

# The awk functions of both tables, put before a table's own program: field(LINE, KEY) of a
# "NAME key=value ..." line; buffer(LABEL, NAME), the row of the 12x burn NAME from the lines
# kept in lines[NAME], below the heading that buffer_heading() ends; goal(TEXT, VALUE, LIMIT,
# UNIT, HIGHER), "met" or "NOT met", in columns of goal_text and goal_value characters.
bench_awk() {
    cat <<'AWK'
function field(line, key,    parts, i, kv, n) {
    n = split(line, parts, " ")
    for (i = 2; i <= n; i++) {
        split(parts[i], kv, "=")
        if (kv[1] == key)
            return kv[2]
    }
    return ""
}
function buffer_heading() {
    print "from 1 ms sleeps meanwhile (worst, and how often more than 20 ms late)"
    printf "  %-14s %13s %11s %13s %11s %12s %14s %8s\n", "", "engine speed", "min fill",
        "drive speed", "min fill", "times empty", "probe worst ms", ">20 ms"
}
function buffer(label, name,    e, line) {
    if (!(name in lines))
        return
    line = lines[name]
    e = field(line, "emulated_bytes_per_s")
    printf "  %-14s %12.1f%% %10s%% %12.1f%% %10s%% %12s %14s %8s\n", label,
        100 * field(line, "engine_bytes_per_s") / e, field(line, "engine_min_buffer_fill"),
        100 * field(line, "drive_bytes_per_s") / e, field(line, "drive_min_buffer_fill"),
        field(line, "drive_underruns"), field(line, "probe_worst_ms"),
        field(line, "probe_late_20ms")
}
function goal(text, value, limit, unit, higher) {
    printf "  %-" goal_text "s %" goal_value ".2f%s  %s\n", text, value, unit,
        (higher ? value >= limit : value <= limit) ? "met" : "NOT met"
}
AWK
}
