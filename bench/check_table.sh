#!/bin/sh
# The README's table of what `varnek-tree check` finds on every level of
# freedoom1 and freedoom2 as zdbsp (vanilla, XNOD, GL V2 and V5, XGLN, and
# XGL3 from the levels converted to UDMF with every vertex moved by
# (0.5, 0.25)) and glbsp (GL V2 and V5) build them, and in the IWADs' own
# nodes.  Prints a Markdown table: a row per IWAD and build, the findings
# per rule, and the counted figures summed over the levels (their largest
# amounts the largest of any level).
#
#   bench/check_table.sh [BUILD_DIR]
#
# BUILD_DIR (default build) must be configured; varnek-tree and udmf_levels
# are built in it.  Needs python3 and the freedoom, zdbsp and glbsp packages.
set -eu

build=${1:-build}
doom=/usr/share/games/doom
for tool in zdbsp glbsp python3; do
  command -v "$tool" > /dev/null || { echo "check table skipped: needs $tool"; exit 0; }
done
cmake --build "$build" --target varnek-tree udmf_levels > /dev/null
bin=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

row() {  # label tree file
  "$bin/varnek-tree" check --format=json --tree="$2" "$3" > "$1.json" 2> /dev/null || true
  echo "$1" >> rows
}
for iwad in freedoom1 freedoom2; do
  cp "$doom/$iwad.wad" "$iwad.wad"
  zdbsp -o "$iwad-zd.wad" "$iwad.wad" > /dev/null 2>&1
  zdbsp -X -o "$iwad-zdX.wad" "$iwad.wad" > /dev/null 2>&1
  zdbsp -g -o "$iwad-zdg.wad" "$iwad.wad" > /dev/null 2>&1
  zdbsp -g -5 -o "$iwad-zdg5.wad" "$iwad.wad" > /dev/null 2>&1
  zdbsp -g -X -o "$iwad-zdgX.wad" "$iwad.wad" > /dev/null 2>&1
  "$bin/udmf_levels" "$iwad.wad" "$iwad-udmf.wad" > /dev/null
  zdbsp -o "$iwad-udmf-zd.wad" "$iwad-udmf.wad" > /dev/null 2>&1
  glbsp "$iwad.wad" -o "$iwad-gl2.wad" > /dev/null 2>&1
  glbsp -v5 "$iwad.wad" -o "$iwad-gl5.wad" > /dev/null 2>&1
  row "$iwad|own nodes (normal)" normal "$iwad.wad"
  row "$iwad|zdbsp (normal)" normal "$iwad-zd.wad"
  row "$iwad|zdbsp -X (normal)" normal "$iwad-zdX.wad"
  row "$iwad|zdbsp -g (gl)" gl "$iwad-zdg.wad"
  row "$iwad|zdbsp -g -5 (gl)" gl "$iwad-zdg5.wad"
  row "$iwad|zdbsp -g -X (gl)" gl "$iwad-zdgX.wad"
  row "$iwad|zdbsp, UDMF moved (gl)" gl "$iwad-udmf-zd.wad"
  row "$iwad|glbsp (gl)" gl "$iwad-gl2.wad"
  row "$iwad|glbsp -v5 (gl)" gl "$iwad-gl5.wad"
done

python3 - << 'PY'
import json
rules = ["box-too-small", "wrong-side", "mixed-sectors", "other-sector", "empty-subsector",
         "off-linedef", "gl-not-convex", "coverage"]
short = ["box", "side", "mixed", "other sector", "empty", "off line", "GL loop", "coverage"]
print("| IWAD | build (tree) | format | levels | with findings | " + " | ".join(short) +
      " | segs off line, within (largest) | leaves out of box (largest) |")
print("|" + "---|" * (13 + 1))
for label in open("rows").read().split("\n"):
    if not label:
        continue
    iwad, build = label.split("|")
    counts = dict.fromkeys(rules, 0)
    levels = flagged = off = out = 0
    largest_off = largest_out = 0.0
    formats = set()
    for line in open(label + ".json"):
        item = json.loads(line)
        if "summary" in item:
            continue
        levels += 1
        if item["status"] != "ok":
            formats.add(item["status"])
            continue
        formats.add(item["format"])
        total = sum(item["rules"].values())
        flagged += total != 0
        for rule in rules:
            counts[rule] += item["rules"][rule]
        off += item["counted"]["segsOffLineDef"]
        largest_off = max(largest_off, item["counted"]["largestOffLineDef"])
        if item["counted"]["leavesOutOfBox"] is not None:
            out += item["counted"]["leavesOutOfBox"]
            largest_out = max(largest_out, item["counted"]["largestOutOfBox"])
    cells = [iwad, build, "/".join(sorted(formats)), str(levels), str(flagged)]
    cells += [str(counts[rule]) for rule in rules]
    cells += ["%d (%g)" % (off, largest_off), "%d (%g)" % (out, largest_out)]
    print("| " + " | ".join(cells) + " |")
PY
