#!/bin/sh
# varnek-tree report of freedoom2 built by zdbsp against its glbsp build,
# beside what it does as separate commands: diff (--regions where the
# program has it), check of each build, and one draw per level.  The aim:
# report takes at most the sum of those as if run in one process: the sum
# less the fixed cost of each process but one, measured as a draw of a
# level the sets do not hold (the program started, both sets opened and
# their levels indexed, nothing drawn).  Prints the medians and the ratios.
#
#   bench/report_bench.sh [BUILD_DIR]
#
# Rounds (VARNEK_BENCH_ROUNDS, default 5) of one short hyperfine run of all
# the commands each, so that a minute of a slow shared machine weighs on
# all of them alike; medians over every round.  The builds are made here
# from $FREEDOOM_DIR/freedoom2.wad (default /usr/share/games/doom) with
# zdbsp and glbsp (skipped with a message without them).  Needs hyperfine
# and python3.
set -eu

runs=${VARNEK_BENCH_RUNS:-10}
rounds=${VARNEK_BENCH_ROUNDS:-5}
. "$(dirname "$0")/tree_case.sh"
tree_case report "${1:-build}" zdbsp glbsp
iwad=$freedoom2
zdbsp -o zdbsp.wad "$iwad" > /dev/null 2>&1
glbsp "$iwad" -o glbsp.wad > /dev/null 2>&1
levels=$("$tree" stats --format=csv zdbsp.wad | sed -n '2,$s/,.*//p' | tr '\n' ' ')
regions=
if "$tree" diff --regions -q zdbsp.wad zdbsp.wad MAP01 > /dev/null 2>&1; then regions=--regions; fi
draws=
for level in $levels; do
  draws="$draws $tree draw zdbsp.wad glbsp.wad $level -o draw.svg;"
done
per_round=$(( (runs + rounds - 1) / rounds ))
round=0
while [ "$round" -lt "$rounds" ]; do
  rm -rf pages
  hyperfine -w 1 -r "$per_round" --export-json "h$round.json" --output=null -i \
    --prepare "rm -rf pages" \
    "$tree report zdbsp.wad glbsp.wad -o pages" \
    "$tree diff $regions zdbsp.wad glbsp.wad" \
    "$tree check zdbsp.wad" \
    "$tree check glbsp.wad" \
    "$draws" \
    "$tree draw zdbsp.wad glbsp.wad NOSUCHLEVEL -o draw.svg" > /dev/null 2>&1
  round=$((round + 1))
done
python3 -c '
import glob, json, statistics, sys
times = [[], [], [], [], [], []]
for name in glob.glob("h*.json"):
    for k, result in enumerate(json.load(open(name))["results"]):
        times[k] += result["times"]
report, diff, check1, check2, draws, fixed = (statistics.median(t) * 1e3 for t in times)
levels = len(sys.argv[2].split())
parts = diff + check1 + check2 + draws
one = parts - (levels + 2) * fixed
print("%-10s %9s %8s %9s %9s %8s %8s %8s %11s %10s %12s" % ("case", "report_ms", "diff_ms", "check1_ms",
      "check2_ms", "draws_ms", "fixed_ms", "sum_ms", "one_proc_ms", "report/sum", "report/one"))
print("%-10s %9.1f %8.1f %9.1f %9.1f %8.1f %8.2f %8.1f %11.1f %10.2f %12.2f" % ("freedoom2", report, diff,
      check1, check2, draws, fixed, parts, one, report / parts, report / one))
print("diff ran %s; %d levels drawn; one_proc_ms = sum_ms - %d * fixed_ms" % (sys.argv[1] or "without --regions",
      levels, levels + 2))
' "$regions" "$levels"
