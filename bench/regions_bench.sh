#!/bin/sh
# Whole-process benchmark of `varnek-tree diff --regions`: freedoom2's zdbsp
# build against its glbsp build, timed with hyperfine side by side with
# plain `diff` of the same pair, in one run; once for the normal trees (as
# diff reads them by default: zdbsp's against the shipped nodes that glbsp
# keeps) and once against glbsp's GL tree (--tree=normal,gl).  Prints one
# table row per pair: the medians, their ratio (the aim is at most 2) and
# the peak memory of both.
#
#   bench/regions_bench.sh [BUILD_DIR]
#
# BUILD_DIR (default build) must be configured; varnek-tree is built in it.
# Needs hyperfine, python3, GNU time (/usr/bin/time), and the freedoom,
# zdbsp and glbsp packages (skipped with a message without them).
set -eu

runs=${VARNEK_BENCH_RUNS:-30}
. "$(dirname "$0")/tree_case.sh"
tree_case regions "${1:-build}" zdbsp glbsp
cp "$freedoom2" freedoom2.wad
zdbsp -o zdbsp.wad freedoom2.wad > /dev/null 2>&1
glbsp freedoom2.wad -o glbsp.wad > /dev/null 2>&1

printf '%-28s %9s %11s %7s %9s %12s\n' case diff_ms regions_ms ratio diff_MB regions_MB
for trees in normal normal,gl; do
  # Both commands in one hyperfine run, so that the load of a shared machine
  # falls on both alike; medians, which a few slowed runs do not move.
  hyperfine -N -w 3 -r "$runs" --export-json h.json --output=null -i \
    "$tree diff --tree=$trees zdbsp.wad glbsp.wad" \
    "$tree diff --regions --tree=$trees zdbsp.wad glbsp.wad" > /dev/null 2>&1
  plain=$(/usr/bin/time -f %M "$tree" diff --tree=$trees zdbsp.wad glbsp.wad 2>&1 > /dev/null | tail -n 1)
  regions=$(/usr/bin/time -f %M "$tree" diff --regions --tree=$trees zdbsp.wad glbsp.wad 2>&1 > /dev/null |
    tail -n 1)
  python3 -c '
import json, sys
results = json.load(open("h.json"))["results"]
d, r = results[0]["median"], results[1]["median"]
print("%-28s %9.2f %11.2f %7.2f %9.1f %12.1f" % ("zdbsp-vs-glbsp-" + sys.argv[1].replace(",", "-"),
      d * 1e3, r * 1e3, r / d, int(sys.argv[2]) / 1024, int(sys.argv[3]) / 1024))
' "$trees" "$plain" "$regions"
done
