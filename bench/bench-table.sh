#!/usr/bin/env bash
# Prints the table of bench/run-bench.sh from its runs file (medians of each kind of run)
# and the machine it ran on.
#
#   bench/bench-table.sh RUNS_FILE WORK_DIR
set -euo pipefail
runs=$1
work=$2
# shellcheck source=bench/bench-common.sh
. "$(dirname "$0")/bench-common.sh"

bench_machine "$work" "medians of each kind of run."

awk -v goal_text=44 -v goal_value=10 "$(bench_awk)"'
function median(list, n,    v, i, j, t) {
    split(list, v, " ")
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) {
            t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
        }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function row(label, name, gib, ref,    wall, cpu) {
    if (!(name in count))
        return
    wall = median(walls[name], count[name])
    cpu = median(cpus[name], count[name])
    printf "  %-24s %4d %8.2f %9.1f %10.2f %12.1f", label, count[name], wall,
        gib * 1073.741824 / wall, cpu / gib, median(rss[name], count[name]) / 1024
    if (ref != "" && (ref in count))
        printf " %9.2f", wall / median(walls[ref], count[ref])
    printf "\n"
    result[name] = wall; cpusum[name] = cpu / gib; peak[name] = median(rss[name], count[name]) / 1024
}
$1 == "idle" || $1 == "loaded" { lines[$1] = $0; next }
{
    count[$1]++
    walls[$1] = walls[$1] " " $2
    cpus[$1] = cpus[$1] " " ($3 + $4)
    rss[$1] = rss[$1] " " $5
}
END {
    header = sprintf("  %-24s %4s %8s %9s %10s %12s %9s", "", "runs", "wall s", "MB/s",
                     "CPU s/GiB", "peak RSS MiB", "wall/ref")
    print "Burn of the 1 GiB image from the page cache into a file (ref: dd)"
    print header
    row("plivanto-cli burn", "burn1", 1, "dd1")
    row("dd bs=64k", "dd1", 1, "dd1")
    row("cdrskin dev=stdio:FILE", "cdrskin1", 1, "dd1")
    print ""
    print "Burn of the 4 GiB image read from the disk into a file (ref: dd)"
    print header
    row("plivanto-cli burn", "burn4", 4, "dd4")
    row("dd bs=64k", "dd4", 4, "dd4")
    print ""
    print "Verify: the 1 GiB disc file read back against the image (ref: cmp)"
    print header
    row("plivanto-cli verify", "verify1", 1, "cmp1")
    row("cmp", "cmp1", 1, "cmp1")
    print ""
    print "BD-R at 12x (53,946 kB/s), 4 MiB drive buffer, 32 MiB cache: the engine\47s figures"
    print "(as plivanto-cli prints them), the recorder\47s own, and how late a real-time thread woke"
    buffer_heading()
    buffer("idle", "idle")
    buffer("under load", "loaded")
    print ""
    print "Goals"
    if ("burn1" in result && "dd1" in result)
        goal("burn wall time / dd (at most 1.25)", result["burn1"] / result["dd1"], 1.25, "", 0)
    if ("burn1" in result)
        goal("burn CPU seconds per GiB (at most 0.5)", cpusum["burn1"], 0.5, "", 0)
    if ("burn4" in result)
        goal("burn peak RSS, 4 GiB image (at most 32 + 32 MiB)", peak["burn4"], 64, " MiB", 0)
    if ("verify1" in result && "cmp1" in result)
        goal("verify wall time / cmp (at most 1.25)", result["verify1"] / result["cmp1"], 1.25, "", 0)
    if ("loaded" in lines) {
        e = field(lines["loaded"], "emulated_bytes_per_s")
        goal("12x under load: drive speed (at least 98%)",
             100 * field(lines["loaded"], "drive_bytes_per_s") / e, 98, "%", 1)
        goal("12x under load: lowest buffer fill (at least 90%)",
             field(lines["loaded"], "drive_min_buffer_fill"), 90, "%", 1)
        goal("12x under load: times the buffer ran empty (0)",
             field(lines["loaded"], "drive_underruns"), 0, "", 0)
    }
}' "$runs"
