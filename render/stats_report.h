// The reports of `varnek-tree stats`: the measures of one level's trees
// (tree/tree_stats.h) for one set, or for two side by side with the change.
//
// Text, a table per level, a blank line between levels:
//
//   MAP01             freedoom2.wad   rebuilt.wad   change
//     format          vanilla         XNOD
//     nodes           616             620           +4
//     ...
//     mean depth      11.62           11.40         -0.22
//     unbalanced      23.1%           22.0%         -1.1
//
// The change (second minus first) is shown only when both trees were read;
// a side that was not shows its status as its format and "-" below it.
// Depths have two decimals, "unbalanced" is a percentage with one, and its
// change is in percentage points.
//
// JSON Lines, one object per level:
//   {"level": "MAP01", "sides": [side, ...], "change": change or null}
//   with "pair": N first in a run of --pairs (N the file's line);
// side: {"set": "freedoom2.wad", "status": "ok" | "missing" | "invalid" | "unsupported",
//        "format": "XNOD", "nodes": 616, "subsectors": 617, "segs": 2003, "minisegs": 0,
//        "addedVertices": 120, "splitSegs": 301, "maxDepth": 18, "meanDepth": 11.623,
//        "idealDepth": 9.269, "unbalanced": 0.231, "lumpBytes": 42000,
//        "segsOffLineDef": 127, "largestOffLineDef": 0.7532468,
//        "leavesOutOfBox": 202, "largestOutOfBox": 248}
//   with every key after "status" null unless the status is "ok";
// change: the same keys from "nodes" on, second side minus first (null
//   with one side, or when either side is not ok).
// Depths and "unbalanced" (a share, 0 to 1) are rounded to three decimals,
// the largest amounts (map units, as `check` counts them) to seven.
//
// CSV (RFC 4180, CRLF line ends as the RFC has them): a header line, then a
// row per level and side, with the keys of a side after "level" and "set";
// empty cells where JSON has null.  In a run of --pairs a first column
// "pair" holds the file's line.
#ifndef VARNEK_RENDER_STATS_REPORT_H
#define VARNEK_RENDER_STATS_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "compare/level_result.h"
#include "render/out_buffer.h"
#include "tree/tree_stats.h"

namespace varnek::render {

struct StatsSide {
  std::string set;  // the set's display name
  tree::SideStatus status = tree::SideStatus::Missing;
  tree::TreeStats stats;  // meaningful when status is Ok
};

struct LevelStats {
  uint64_t pair = 0;  // the --pairs file's line; 0 outside a run of pairs
  std::string level;  // upper case
  std::vector<StatsSide> sides;  // one or two
};

void writeStatsText(const LevelStats& level, bool first, OutBuffer* out);
void writeStatsJson(const LevelStats& level, OutBuffer* out);
void writeStatsCsvHeader(bool pairs, OutBuffer* out);
void writeStatsCsv(const LevelStats& level, OutBuffer* out);

}  // namespace varnek::render

#endif
