#!/usr/bin/env bash
# Prints the table of bench/run-data-bench.sh from its runs file and the machine it ran on.
#
#   bench/data-bench-table.sh RUNS_FILE WORK_DIR cold|warm
set -euo pipefail
runs=$1
work=$2
cache=$3
# shellcheck source=bench/bench-common.sh
. "$(dirname "$0")/bench-common.sh"

bench_machine "$work" "one run of each kind."

awk -v cache="$cache" -v goal_text=52 -v goal_value=9 "$(bench_awk)"'
function image(label, tool, kind, label2,    n, ref) {
    n = tool "_" kind
    if (!(n in wall))
        return
    ref = best(kind)
    printf "  %-28s %5s %8.2f %8.2f %8.2f %12.1f %10.2f\n", label, label2, wall[n], cpu[n],
        user[n], rss[n] / 1024, wall[n] / ref
}
function best(kind,    a, b) {
    a = wall["genisoimage_" kind]; b = wall["xorriso_" kind]
    return a < b ? a : b
}
function planned(name) {
    return field(lines["layout"], name "_seconds") + field(lines["layout"], name "_generator_seconds")
}
function layout(label, name,    l, g) {
    l = field(lines["layout"], name "_seconds")
    g = field(lines["layout"], name "_generator_seconds")
    printf "  %-28s %10.3f %12.3f %8.3f\n", label, l, g, l + g
}
$1 == "tree" { tree_files = $2; tree_bytes = $3; next }
$1 == "layout" || $1 ~ /^files_/ { lines[$1] = $0; next }
{ wall[$1] = $2; user[$1] = $3; cpu[$1] = $3 + $4; rss[$1] = $5 }
END {
    printf "Image file of the tree (%d files, %.2f GB, 320 folders), Joliet and Rock Ridge;\n",
        tree_files, tree_bytes / 1e9
    printf "first run %s, then warm (ref: the faster of genisoimage and xorriso)\n", cache
    printf "  %-28s %5s %8s %8s %8s %12s %10s\n", "", "cache", "wall s", "CPU s", "user s",
        "peak RSS MiB", "wall/ref"
    image("plivanto-cli mkiso", "plivanto", "first", cache)
    image("genisoimage -R -J", "genisoimage", "first", cache)
    image("xorriso -as mkisofs -R -J", "xorriso", "first", cache)
    image("plivanto-cli mkiso", "plivanto", "warm", "warm")
    image("genisoimage -R -J", "genisoimage", "warm", "warm")
    image("xorriso -as mkisofs -R -J", "xorriso", "warm", "warm")
    print ""
    printf "Layout of %s entries in memory (%s folders), best of five\n",
        field(lines["layout"], "entries"), field(lines["layout"], "folders")
    printf "  %-28s %10s %12s %8s\n", "", "layout s", "generator s", "sum s"
    layout("ISO 9660 + Rock Ridge", "layout_plain")
    layout("  and Joliet", "layout_joliet")
    layout("  and the UDF bridge", "layout_udf")
    layout("  and Joliet and UDF", "layout_joliet_udf")
    print ""
    print "The tree, cold, to a BD-R at 12x (53,946 kB/s), 4 MiB drive buffer, 32 MiB cache:"
    print "the engine\x27s figures, the recorder\x27s own, and how late a real-time thread woke"
    buffer_heading()
    buffer("idle", "files_idle")
    buffer("under load", "files_loaded")
    print ""
    print "Goals"
    goal("mkiso wall time / ref, first run (at most 1)",
         wall["plivanto_first"] / best("first"), 1, "", 0)
    goal("mkiso wall time / ref, warm (at most 1)", wall["plivanto_warm"] / best("warm"), 1, "", 0)
    goal("layout + generator, Joliet (at most 2 s)", planned("layout_joliet"), 2, " s", 0)
    goal("layout + generator, UDF (at most 2 s)", planned("layout_udf"), 2, " s", 0)
    e = field(lines["files_loaded"], "emulated_bytes_per_s")
    goal("12x under load: drive speed (at least 98%)",
         100 * field(lines["files_loaded"], "drive_bytes_per_s") / e, 98, "%", 1)
    goal("12x under load: times the buffer ran empty (0)",
         field(lines["files_loaded"], "drive_underruns"), 0, "", 0)
}' "$runs"
