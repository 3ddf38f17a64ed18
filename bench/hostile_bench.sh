#!/bin/sh
# varnek-tree on hostile inputs: time and peak memory of each case, for the
# build's varnek-tree and, when VARNEK_BENCH_OLD names another binary (an
# older build), for that one too, side by side.  The inputs come from
# `make_inputs DIR hostile 1` (see bench/make_inputs.cc); a run longer than
# VARNEK_BENCH_TIMEOUT seconds (300) is cut off and shown as such.
#
#   bench/hostile_bench.sh [BUILD_DIR]
#
# BUILD_DIR (default build-release) must be configured with
# -DVARNEK_BENCHMARKS=ON; make_inputs and varnek-tree are built in it.
# Needs GNU time (/usr/bin/time).  Prints one Markdown table row per case:
# file size, then seconds and peak resident memory (MB) per binary.
set -eu

build=${1:-build-release}
limit=${VARNEK_BENCH_TIMEOUT:-300}
old=${VARNEK_BENCH_OLD:-}
cmake --build "$build" --target make_inputs varnek-tree > /dev/null
tree=$(cd "$build" && pwd)/varnek-tree
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
"$build/bench/make_inputs" "$work" hostile 1

# "seconds MB" of one run, or "> LIMIT s" when cut off.
measure() {
  if timeout "$limit" /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null 2> "$work/err"; then :; fi
  if [ -s "$work/time" ] && ! grep -q 'signal' "$work/time"; then
    awk 'END { printf "%s s | %.0f MB", $1, $2 / 1024 }' "$work/time"
  else
    printf '> %s s | -' "$limit"
  fi
  rm -f "$work/time"
}

row() {
  name=$1
  file=$2
  shift 2
  size=$(awk -v b="$(wc -c < "$work/$file")" 'BEGIN { printf "%.1f MB", b / 1048576 }')
  line="| $name | $size | $(measure "$tree" "$@")"
  [ -n "$old" ] && line="$line | $(measure "$old" "$@")"
  echo "$line |"
}

header="| case | file | time | peak memory"
[ -n "$old" ] && header="$header | old time | old peak memory"
echo "$header |"
w=$work
row "100,000 levels: diff, all" many_levels.wad diff -q "$w/many_levels.wad" "$w/many_levels.wad"
row "100,000 levels: diff, -j 1" many_levels.wad diff -q -j 1 "$w/many_levels.wad" "$w/many_levels.wad"
row "100,000 levels: stats" many_levels.wad stats "$w/many_levels.wad"
row "100,000 levels: stats, -j 1" many_levels.wad stats -j 1 "$w/many_levels.wad"
row "100,000 levels: check" many_levels.wad check -q "$w/many_levels.wad"
row "100,000 levels: check, -j 1" many_levels.wad check -q -j 1 "$w/many_levels.wad"
row "30,000 colliding names: diff MAP01" colliding.wad diff -q "$w/colliding.wad" "$w/colliding.wad" MAP01
row "junk after the tree, 15 levels: diff" bomb_junk.wad diff -q "$w/bomb_junk.wad" "$w/bomb_junk.wad"
row "junk after the tree, 15 levels: stats" bomb_junk.wad stats "$w/bomb_junk.wad"
row "one lump for 15 levels: diff" bomb_shared.wad diff -q "$w/bomb_shared.wad" "$w/bomb_shared.wad"
row "one lump for 15 levels: stats" bomb_shared.wad stats "$w/bomb_shared.wad"
row "2 GiB of zeros: diff" bomb_zeros.wad diff -q "$w/bomb_zeros.wad" "$w/bomb_zeros.wad"
row "counts claiming 2 GiB: diff" bomb_counts.wad diff -q "$w/bomb_counts.wad" "$w/bomb_counts.wad"
