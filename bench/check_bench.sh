#!/bin/sh
# Whole-process benchmark of `varnek-tree check` against `varnek-tree stats`
# of the same set, freedoom2 as zdbsp builds it (every level, vanilla
# nodes), side by side in one hyperfine run.  Prints one table row: the
# medians, their ratio (the aim is at most 2.0) and check's peak memory.
#
#   bench/check_bench.sh [BUILD_DIR]
#
# BUILD_DIR (default build) must be configured; varnek-tree is built in it.
# Needs hyperfine, python3, GNU time (/usr/bin/time), and the freedoom and
# zdbsp packages (skipped with a message without them).
set -eu

runs=${VARNEK_BENCH_RUNS:-30}
. "$(dirname "$0")/tree_case.sh"
tree_case check "${1:-build}" zdbsp
zdbsp -o fd2-zdbsp.wad "$freedoom2" > /dev/null 2>&1

# check finds faults in MAP20 (exit 1): -i keeps hyperfine going.
hyperfine -N -w 3 -r "$runs" --export-json h.json --output=null -i \
  "$tree check fd2-zdbsp.wad" "$tree stats fd2-zdbsp.wad" > /dev/null 2>&1
peak=$(/usr/bin/time -f %M "$tree" check fd2-zdbsp.wad 2>&1 > /dev/null | tail -n 1)
python3 -c '
import json, sys
results = json.load(open("h.json"))["results"]
c, s = results[0]["median"], results[1]["median"]
print("%-26s %10s %10s %7s %8s" % ("case", "check_ms", "stats_ms", "ratio", "peak_MB"))
print("%-26s %10.2f %10.2f %7.2f %8.1f" % ("check-freedoom2-zdbsp", c * 1e3, s * 1e3, c / s, int(sys.argv[1]) / 1024))
' "$peak"
