// The JSON Lines report of varnek-tree: one object per level, then one
// summary object, each on a line of its own.
//
// Level (with "pair": the --pairs file's line, first, in a run of pairs only):
//   {"level": "MAP02", "verdict": "same" | "different" | "missing" | "invalid" | "unsupported",
//    "sides": [side1, side2],
//    "differences": [{"path": "RRL", "kind": "...", "nodes": [position1, position2]}, ...]}
// side:
//   {"set": "b.wad", "status": "ok" | "missing" | "invalid" | "unsupported",
//    "format": "XNOD" (null unless ok), "nodes": 421, "subsectors": 422 (null unless ok),
//    "findings": [{"severity": "error" | "warning", "message": "..."}]}
// position: a node {"index": 17, "x": "1704", "y": "-384.5", "dx": "32", "dy": "0",
//   "right": child, "left": child}, a subsector {"subsector": 3}, or a node
//   index past the node array {"index": 70000} alone;
// child: {"node": 16} or {"subsector": 1}.
// Summary: {"summary": {"levels": 3, "same": 1, "different": 1, "trouble": 1, "differences": 2}}
//
// Coordinates are strings holding the exact decimal (render/decimal.h): a
// 16.16 value needs up to 16 fraction digits, more than a double can always
// carry.  Path "" is the roots; kinds are "partition",
// "node-against-subsector", "subsector-against-node", "reached-twice",
// "bad-index".  Bytes that are not UTF-8 are written as U+FFFD.
#ifndef VARNEK_RENDER_JSON_REPORT_H
#define VARNEK_RENDER_JSON_REPORT_H

#include "compare/level_result.h"
#include "render/out_buffer.h"

namespace varnek::render {

/// Appends the level's line, calling mayFlush after each difference.  A
/// `pair` above 0 (the line of a --pairs file) is written first, as
/// {"pair": 3, "level": ...}.
void writeLevelJson(const tree::LevelResult& result, OutBuffer* out, uint64_t pair = 0);

void writeSummaryJson(const tree::RunSummary& summary, OutBuffer* out);

}  // namespace varnek::render

#endif
