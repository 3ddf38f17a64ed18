// The text report of varnek-tree: one line per level, then its differences,
// then a summary line; and the findings as lines for standard error.
//
//   MAP01: vanilla 616 nodes, XNOD 616 nodes: same
//   MAP02: vanilla 420 nodes, XNOD 421 nodes: 2 differences
//     RRL: partitions differ
//       1: node 17 (1704, -384) direction (32, 0), right subsector 1, left node 16
//       2: node 18 (1704, -383.5) direction (32, 0), right subsector 1, left subsector 2
//     root: node against subsector
//       1: node 419 (896, -336) direction (128, 0), right node 418, left node 200
//       2: subsector 0
//   MAP03: vanilla 12 nodes, missing: missing
//   3 levels: 1 same, 1 different, 1 trouble; 2 differences
//
// A side reads "<format> <n> nodes" when its tree was read, else its status.
// A path is 'R'/'L' letters from the roots ('R' = the right side of tree 1's
// node with its direction taken as dx > 0, or dx == 0 and dy > 0), "root"
// for the roots.  Nodes are shown as stored: the point and direction as
// exact decimals, child[0] as "right" and child[1] as "left" of the stored
// direction.  Control characters in names and messages (a hostile WAD's
// lump names, say) are shown as '?', so that no report moves the cursor.
#ifndef VARNEK_RENDER_TREE_REPORT_H
#define VARNEK_RENDER_TREE_REPORT_H

#include <string>
#include <string_view>

#include "compare/level_result.h"
#include "render/out_buffer.h"

namespace varnek::render {

struct TextStyle {
  bool color = false;  // ANSI colours for verdicts and paths
};

/// Appends the level's line and its differences, calling mayFlush after each
/// difference.
void writeLevelText(const tree::LevelResult& result, const TextStyle& style, OutBuffer* out);

void writeSummaryText(const tree::RunSummary& summary, const TextStyle& style, OutBuffer* out);

/// Appends one line per finding of either side, for standard error:
/// "<program>: <set>: <level>: <message>", with "warning: " before the
/// message of a warning.
void writeFindingsText(std::string_view program, const tree::LevelResult& result, std::string* err);

/// Appends `text` with every control character (bytes below 0x20, and 0x7F)
/// replaced by '?'.
void appendPrintable(std::string_view text, std::string* out);

}  // namespace varnek::render

#endif
