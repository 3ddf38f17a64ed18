#!/bin/sh
# Whole-process benchmark: times varnek (and varnek-tree, bench/tree_bench.sh)
# against `cat` on the same files, and
# reports the bytes varnek reads from its inputs against the bytes the
# comparison needs, and its peak memory.
#
#   bench/run.sh [BUILD_DIR] [SCALES]
#
# BUILD_DIR (default build) is configured here with -DVARNEK_BENCHMARKS=ON
# and -DVARNEK_STATIC=ON, and varnek and bench/make_inputs are built in it:
# the times are those of a static program, which starts faster than one
# that loads shared libraries.  SCALES (default "1 2 4 8") are the sizes of
# the generated cases.  Needs hyperfine, strace, python3 and GNU time
# (/usr/bin/time); the freedoom2 case also needs the freedoom and zdbsp
# packages and is skipped without them.  Inputs are built in a temporary
# folder, removed at the end.  Beside varnek's ratio to cat it prints the
# ratios of the two floor programs to cat (rd/cat: only varnek's reads;
# dec/cat: its reads and its decoding) and varnek's ratio to each (v/rd,
# v/dec).  On a shared machine, pin it to one core: taskset -c N bench/run.sh.
set -eu

build=${1:-build}
scales=${2:-"1 2 4 8"}
here=$(cd "$(dirname "$0")" && pwd)
cmake -S "$here/.." -B "$build" -G Ninja -DVARNEK_BENCHMARKS=ON -DVARNEK_STATIC=ON >/dev/null
cmake --build "$build" --target varnek make_inputs floor >/dev/null
varnek=$(cd "$build" && pwd)/varnek
floor=$(cd "$build" && pwd)/bench/floor
make_inputs=$(cd "$build" && pwd)/bench/make_inputs
freedoom2=/usr/share/games/doom/freedoom2.wad
runs=${VARNEK_BENCH_RUNS:-30}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# Bytes read from the files named on the command line: the sum of what
# every read of a descriptor opened on one of them returned.
bytes_read() {
  strace -f -qq -e trace=openat,read,pread64,close -o "$work/trace" "$varnek" "$@" \
    > /dev/null 2>&1 || true
  python3 - "$work/trace" "$@" <<'PY'
import re, sys
files = set()
for spec in sys.argv[2:4]:
    files.update(spec.split('+'))
open_fds, total = set(), 0
for line in open(sys.argv[1]):
    m = re.search(r'openat\([^,]+, "([^"]+)".*\) = (\d+)', line)
    if m:
        if m.group(1) in files:
            open_fds.add(m.group(2))
        continue
    m = re.search(r'(?:read|pread64)\((\d+),.*\) = (\d+)', line)
    if m and m.group(1) in open_fds:
        total += int(m.group(2))
        continue
    m = re.search(r'close\((\d+)\)', line)
    if m:
        open_fds.discard(m.group(1))
print(total)
PY
}

peak_kib() {
  /usr/bin/time -f %M "$varnek" "$@" 2>&1 > /dev/null | tail -n 1
}

# median seconds of a command, from hyperfine's JSON export: on a shared
# machine a few runs slowed by other work move the mean, not the median
median_of() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$@"
}

# ---- The floor programs beside cat ------------------------------------------
# bench/floor replays varnek's own file calls on the case (traced once, see
# bench/read_plan.py): `floor read` makes only those calls, `floor decode`
# also decodes every record varnek keeps.  varnek, cat and both floors run
# in rounds of five runs each, one after another, so that the load of a
# shared machine falls on all four alike; the medians are over all rounds.
# Sets v, c, fr and fd (seconds).
side_by_side() {
  spec1=$1 spec2=$2
  shift 2
  strace -f -qq -e trace=openat,lseek,read,close -o "$work/plan_trace" "$varnek" "$spec1" \
    "$spec2" > /dev/null 2>&1 || true
  python3 "$here/read_plan.py" "$work/plan_trace" "$spec1" "$spec2" > "$work/plan"
  rounds=$(( (runs + 4) / 5 ))
  round=0
  while [ "$round" -lt "$rounds" ]; do
    hyperfine -N -w 1 -r 5 --export-json "$work/h$round.json" --output=null -i \
      "$varnek $spec1 $spec2" "cat $*" "$floor read $work/plan" "$floor decode $work/plan" \
      > /dev/null 2>&1
    round=$((round + 1))
  done
  set -- $(python3 -c '
import json, statistics, sys
times = [[], [], [], []]
for path in sys.argv[1:]:
    for k, result in enumerate(json.load(open(path))["results"]):
        times[k].extend(result["times"])
print(" ".join(str(statistics.median(t)) for t in times))
' "$work"/h*.json)
  v=$1 c=$2 fr=$3 fd=$4
  rm -f "$work"/h*.json
}
# ---- End of the floor programs -----------------------------------------------

printf '%-20s %9s %10s %8s %7s %7s %7s %7s %7s %11s %11s %9s %8s\n' \
  case input_MB varnek_ms cat_ms ratio rd/cat dec/cat v/rd v/dec bytes_read bytes_need \
  read/need peak_MB
measure() {
  label=$1 spec1=$2 spec2=$3
  shift 3
  # "$@": the files cat reads, each once
  side_by_side "$spec1" "$spec2" "$@"
  size=$(cat "$@" | wc -c)
  read=$(bytes_read "$spec1" "$spec2")
  need=$(python3 "$here/wad_needs.py" "$spec1" "$spec2")
  peak=$(peak_kib "$spec1" "$spec2")
  python3 -c '
import sys
label, size, v, c, fr, fd, read, need, peak = sys.argv[1:]
v, c, fr, fd = float(v), float(c), float(fr), float(fd)
print("%-20s %9.1f %10.2f %8.2f %7.2f %7.2f %7.2f %7.2f %7.2f %11d %11d %9.3f %8.1f" % (
      label, int(size) / 1e6, v * 1e3, c * 1e3, v / c, fr / c, fd / c, v / fr, v / fd,
      int(read), int(need), int(read) / int(need), int(peak) / 1024))
' "$label" "$size" "$v" "$c" "$fr" "$fd" "$read" "$need" "$peak"
}

cd "$work"
if [ -r "$freedoom2" ] && command -v zdbsp > /dev/null; then
  cp "$freedoom2" freedoom2.wad
  zdbsp -o rebuilt.wad freedoom2.wad > /dev/null 2>&1
  measure freedoom2-vs-zdbsp freedoom2.wad rebuilt.wad freedoom2.wad rebuilt.wad
  rm -f freedoom2.wad rebuilt.wad
fi
for scale in $scales; do
  "$make_inputs" . lumps "$scale"
  measure "lumps-${scale}x" lumps_base.wad+lumps_patch.wad lumps_base.wad+lumps_patch.wad \
    lumps_base.wad lumps_patch.wad
  rm -f lumps_*.wad
  "$make_inputs" . sectors "$scale"
  measure "sectors-${scale}x" heretic_base.wad+heretic_sectors.wad \
    heretic_base.wad+heretic_sectors.wad heretic_base.wad heretic_sectors.wad
  rm -f heretic_*.wad
  "$make_inputs" . nodes "$scale"
  measure "nodes-${scale}x" nodes_a.wad nodes_b.wad nodes_a.wad nodes_b.wad
  rm -f nodes_*.wad
done

# varnek-tree diff against cat, in a table of its own (bench/tree_bench.sh).
"$here/tree_bench.sh" "$(dirname "$varnek")"

# varnek-tree check against stats of freedoom2's zdbsp build (bench/check_bench.sh).
"$here/check_bench.sh" "$(dirname "$varnek")"

# varnek-tree report of freedoom2's zdbsp build against its glbsp build,
# beside the commands it stands for (bench/report_bench.sh); its threads on
# every processor, as below.
if command -v taskset > /dev/null; then
  taskset -c "0-$(($(nproc --all) - 1))" "$here/report_bench.sh" "$(dirname "$varnek")"
else
  "$here/report_bench.sh" "$(dirname "$varnek")"
fi

# varnek-tree diff over one and four threads on the nodes case
# (bench/tree_jobs_bench.sh), on every processor even when this script is
# pinned to one: four threads on one core would time nothing of use.
if command -v taskset > /dev/null; then
  taskset -c "0-$(($(nproc --all) - 1))" "$here/tree_jobs_bench.sh" "$(dirname "$varnek")"
else
  "$here/tree_jobs_bench.sh" "$(dirname "$varnek")"
fi
