#!/bin/sh
# varnek-tree diff over threads on the nodes case of bench/make_inputs (50
# levels of 4,095 nodes, the same trees stored in another node order):
# `varnek-tree diff --jobs 1` and `--jobs 4`, varnek and `cat` on the same
# two files, side by side.  Prints one table row of medians and the ratios
# that matter: --jobs 4 against cat (the aim is at most 1.5) and --jobs 1
# against varnek (the aim is at most 1).
#
#   bench/tree_jobs_bench.sh [BUILD_DIR]
#
# The machine's speed may swing within a minute, so the runs come in
# rounds (VARNEK_BENCH_ROUNDS, default 6) of one short hyperfine run of all
# four each, and the medians are taken over the runs of every round.
# BUILD_DIR (default build) must be configured with -DVARNEK_BENCHMARKS=ON;
# varnek, varnek-tree and bench/make_inputs are built in it.  Needs
# hyperfine and python3.  bench/run.sh runs it last.
set -eu

build=${1:-build}
runs=${VARNEK_BENCH_RUNS:-30}
rounds=${VARNEK_BENCH_ROUNDS:-6}
cmake --build "$build" --target varnek varnek-tree make_inputs > /dev/null 2>&1 || {
  echo "varnek-tree or make_inputs does not build in $build"
  exit 1
}
bin=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
"$bin/bench/make_inputs" . nodes 1
per_round=$(( (runs + rounds - 1) / rounds ))
round=0
while [ "$round" -lt "$rounds" ]; do
  hyperfine -N -w 2 -r "$per_round" --export-json "h$round.json" --output=null -i \
    "$bin/varnek-tree diff --jobs 1 nodes_a.wad nodes_b.wad" \
    "$bin/varnek-tree diff --jobs 4 nodes_a.wad nodes_b.wad" \
    "$bin/varnek nodes_a.wad nodes_b.wad" \
    "cat nodes_a.wad nodes_b.wad" > /dev/null 2>&1
  round=$((round + 1))
done
size=$(cat nodes_a.wad nodes_b.wad | wc -c)
python3 -c '
import glob, json, statistics, sys
times = [[], [], [], []]
for name in glob.glob("h*.json"):
    for k, result in enumerate(json.load(open(name))["results"]):
        times[k] += result["times"]
j1, j4, v, c = (statistics.median(t) for t in times)
print("%-16s %9s %8s %8s %9s %7s %9s %7s" % ("case", "input_MB", "j1_ms", "j4_ms", "varnek_ms",
      "cat_ms", "j4/cat", "j1/varnek"))
print("%-16s %9.1f %8.2f %8.2f %9.2f %7.2f %9.2f %7.2f" % ("tree-nodes-jobs", int(sys.argv[1]) / 1e6,
      j1 * 1e3, j4 * 1e3, v * 1e3, c * 1e3, j4 / c, j1 / v))
' "$size"
