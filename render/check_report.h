// The reports of `varnek-tree check`: the findings of each checked tree
// (geometry/check.h), then a summary.
//
// Text, a line per level and tree, its findings below it:
//
//   MAP01 normal vanilla: sound
//     counted: 2 segs off their linedef within rounding (largest 0.9999847); leaf polygons out of their boxes not measured
//   MAP20 gl GLv2: 2 findings
//     gl-not-convex: subsector 12, seg 40: turns back on itself; GL renderers draw ...
//     mixed-sectors: subsector 70, seg 201: faces sector 5, the first seg sector 3 (map fault: linedefs 285 and 290 cross); part of ...
//     counted: ...
//   MAP21 gl: missing
//   3 levels, 3 trees: 1 sound, 1 with findings, 1 trouble; 2 findings (gl-not-convex 1, mixed-sectors 1)
//
// A finding reads "<rule>: <where>: <amount and detail> (<map fault>);
// <what happens in play>".  Amounts are map units, rounded to 7 decimals.
// At most geometry::kMostFindingsPerRule findings of a rule are listed per
// tree, then "  ... and N more <rule> findings".
//
// JSON Lines, one object per level and tree, then a summary object:
//   {"level": "MAP01", "tree": "normal" | "gl", "set": "a.wad",
//    "status": "ok" | "missing" | "invalid" | "unsupported", "format": "vanilla" (null unless ok),
//    "findings": [finding, ...], "more": {"<rule>": N, ...},
//    "rules": {"box-too-small": 0, ... every rule: its findings},
//    "counted": {"segsOffLineDef": 2, "largestOffLineDef": 0.9999847,
//                "leavesOutOfBox": null, "largestOutOfBox": null},
//    "polygonRules": true, "complete": true,
//    "map": {"crossings": 0, "crossingsComplete": true, "unclosedSectors": 0}}
//   with "pair": N first in a run of --pairs, and every key after "format"
//   null unless the status is "ok";
// finding: {"rule": "box-too-small", "node": 12 | null, "child": 1 | null,
//   "subsector": 40 | null, "seg": 101 | null, "amount": 3.5 | null,
//   "sectors": [3, 5] | null, "loop": "open" | "turns-back" | "wrong-turn" | "winds" | null,
//   "winding": 2 | null, "mapFault": null | {"kind": "crossing", "lines": [285, 290]}
//   | {"kind": "unclosed" | "same-sector", "line": 285, "sector": 3}, "effect": "..."}
// summary: {"summary": {"levels": 3, "trees": 3, "sound": 1, "withFindings": 1, "trouble": 1,
//   "findings": 2, "rules": {"box-too-small": 0, ...}}}
// A sector none is given for is null in "sectors".
#ifndef VARNEK_RENDER_CHECK_REPORT_H
#define VARNEK_RENDER_CHECK_REPORT_H

#include <cstdint>
#include <string>

#include "compare/level_result.h"
#include "geometry/check.h"
#include "render/out_buffer.h"
#include "render/tree_report.h"
#include "tree/load_tree.h"

namespace varnek::render {

struct CheckedTree {
  uint64_t pair = 0;  // the --pairs file's line; 0 outside a run of pairs
  std::string level;  // upper case
  std::string set;    // the set's display name
  tree::TreeKind kind = tree::TreeKind::Normal;
  tree::SideStatus status = tree::SideStatus::Missing;
  tree::TreeFormat format = tree::TreeFormat::Vanilla;  // when Ok
  geometry::TreeCheck check;                            // when Ok
  uint64_t crossings = 0;                               // the map's crossing line pairs
  bool crossingsComplete = true;
  uint64_t unclosedSectors = 0;
};

struct CheckSummary {
  uint64_t levels = 0;
  uint64_t trees = 0;
  uint64_t sound = 0;
  uint64_t withFindings = 0;
  uint64_t trouble = 0;
  uint64_t findings = 0;
  uint64_t rules[geometry::kCheckRuleCount] = {};
};

/// Adds one tree to the summary (levels are counted by the caller).
void countCheckedTree(const CheckedTree& checked, CheckSummary* summary);

void writeCheckText(const CheckedTree& checked, const TextStyle& style, OutBuffer* out);
void writeCheckSummaryText(const CheckSummary& summary, const TextStyle& style, OutBuffer* out);
void writeCheckJson(const CheckedTree& checked, OutBuffer* out);
void writeCheckSummaryJson(const CheckSummary& summary, OutBuffer* out);

/// An amount in map units as a decimal rounded to 7 places, without
/// trailing zeros: "3.5", "0.9999847", "2".
std::string amountDecimal(const geometry::Amount& amount);

}  // namespace varnek::render

#endif
