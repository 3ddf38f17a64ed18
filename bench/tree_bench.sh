#!/bin/sh
# Whole-process benchmark of varnek-tree: `varnek-tree diff` of freedoom2
# against its `zdbsp -X` rebuild (every level: vanilla against XNOD), timed
# with hyperfine side by side with `cat` on the same two files, in one run.
# Prints one table row: the medians, their ratio (the aim is at most 1) and
# varnek-tree's peak memory.
#
#   bench/tree_bench.sh [BUILD_DIR]
#
# BUILD_DIR (default build) must be configured; varnek-tree is built in it.
# Needs hyperfine, python3, GNU time (/usr/bin/time), and the freedoom and
# zdbsp packages (skipped with a message without them).  bench/run.sh runs
# it after its own cases.
set -eu

runs=${VARNEK_BENCH_RUNS:-30}
. "$(dirname "$0")/tree_case.sh"
tree_case varnek-tree "${1:-build}" zdbsp
cp "$freedoom2" freedoom2.wad
zdbsp -X -o rebuilt-X.wad freedoom2.wad > /dev/null 2>&1

# Both commands in one hyperfine run, so that the load of a shared machine
# falls on both alike; medians, which a few slowed runs do not move.
hyperfine -N -w 3 -r "$runs" --export-json h.json --output=null -i \
  "$tree diff freedoom2.wad rebuilt-X.wad" "cat freedoom2.wad rebuilt-X.wad" > /dev/null 2>&1
peak=$(/usr/bin/time -f %M "$tree" diff freedoom2.wad rebuilt-X.wad 2>&1 > /dev/null | tail -n 1)
size=$(cat freedoom2.wad rebuilt-X.wad | wc -c)
python3 -c '
import json, sys
results = json.load(open("h.json"))["results"]
t, c = results[0]["median"], results[1]["median"]
size, peak = int(sys.argv[1]), int(sys.argv[2])
print("%-24s %9s %10s %8s %7s %8s" % ("case", "input_MB", "tree_ms", "cat_ms", "ratio", "peak_MB"))
print("%-24s %9.1f %10.2f %8.2f %7.2f %8.1f" % ("tree-freedoom2-vs-zdbspX", size / 1e6, t * 1e3,
      c * 1e3, t / c, peak / 1024))
' "$size" "$peak"
