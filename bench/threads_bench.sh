#!/bin/sh
# varnek-tree on all cores against one thread, and against an older build
# side by side: stats, check and diff of the 100,000 one-node levels of
# `make_inputs DIR hostile 1` (many_levels.wad), and diff, diff --regions,
# stats and check of freedoom2 against its zdbsp rebuild.
#
#   bench/threads_bench.sh [BUILD_DIR]
#
# BUILD_DIR (default build-release) must be configured with
# -DVARNEK_BENCHMARKS=ON; varnek-tree and make_inputs are built in it.
# VARNEK_BENCH_OLD, when it names another varnek-tree (an older build),
# runs every command with it too, in the same hyperfine runs.  The machine
# may be shared and its speed swing within a minute: the commands come in
# rounds (VARNEK_BENCH_ROUNDS, default 4) of one short hyperfine run of all
# of them, and each row gives the median over every round, in ms.  Needs
# hyperfine and python3; the freedoom2 rows also need the freedoom and
# zdbsp packages and are left out without them.
set -eu

build=${1:-build-release}
rounds=${VARNEK_BENCH_ROUNDS:-4}
runs=${VARNEK_BENCH_RUNS:-3}
old=${VARNEK_BENCH_OLD:-}
cmake --build "$build" --target make_inputs varnek-tree > /dev/null
tree=$(cd "$build" && pwd)/varnek-tree
freedoom2=/usr/share/games/doom/freedoom2.wad
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
"$build/bench/make_inputs" "$work" hostile 1
cd "$work"

# One argument list per line: the verb and its operands.
m=many_levels.wad
cat > cases <<EOF
stats $m
stats -j 1 $m
check -q $m
check -q -j 1 $m
diff -q $m $m
diff -q -j 1 $m $m
diff -q -j 15 $m $m
EOF
if [ -r "$freedoom2" ] && command -v zdbsp > /dev/null; then
  cp "$freedoom2" fd2.wad
  zdbsp -o fd2-zdbsp.wad fd2.wad > /dev/null 2>&1
  cat >> cases <<EOF
diff fd2.wad fd2-zdbsp.wad
diff --regions fd2.wad fd2-zdbsp.wad
stats fd2.wad fd2-zdbsp.wad
check fd2-zdbsp.wad
EOF
fi

round=0
while [ "$round" -lt "$rounds" ]; do
  set --
  while read -r line; do
    set -- "$@" "$tree $line"
    [ -n "$old" ] && set -- "$@" "$old $line"
  done < cases
  hyperfine -N -w 1 -r "$runs" -i --output=null --export-json "h$round.json" "$@" > /dev/null 2>&1
  round=$((round + 1))
done
python3 - "$tree" "$old" <<'PY'
import glob, json, statistics, sys
new, old = sys.argv[1], sys.argv[2]
times = {}
for name in glob.glob("h*.json"):
    for result in json.load(open(name))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
def median(binary, case):
    return statistics.median(times[binary + " " + case]) * 1e3
if old:
    print("| case | old ms | new ms | new/old |")
    print("|---|---|---|---|")
else:
    print("| case | ms |")
    print("|---|---|")
for case in open("cases").read().splitlines():
    label = case.replace(" many_levels.wad", " many").replace(".wad", "")
    n = median(new, case)
    if old:
        o = median(old, case)
        print("| %s | %.0f | %.0f | %.2f |" % (label, o, n, n / o))
    else:
        print("| %s | %.0f |" % (label, n))
PY
