// `varnek-tree stats SET [SET2] [LEVEL...]`: the measures of each level's
// tree (tree/tree_stats.h), for one set or for two side by side, as text,
// JSON Lines or CSV (render/stats_report.h).
//
// The second operand is SET2 unless it is a level range, or a level name
// that SET holds: `stats a.wad MAP01` measures one set, `stats a.wad b.wad
// MAP01` two.  Levels are those of SET when none is named.  With --pairs
// FILE, each line's SET1 SET2 [LEVEL...] is measured in turn, as for diff.
#ifndef VARNEK_VARNEK_TREE_STATS_COMMAND_H
#define VARNEK_VARNEK_TREE_STATS_COMMAND_H

#include <string>
#include <vector>

#include "tree/load_tree.h"
#include "varnek_tree/io.h"
#include "varnek_tree/options.h"

namespace varnek::cli {

enum class StatsFormat : uint8_t { Text, Json, Csv };

struct StatsOptions {
  tree::TreeKind trees[2] = {tree::TreeKind::Normal, tree::TreeKind::Normal};
  StatsFormat format = StatsFormat::Text;
  unsigned jobs = 0;  // 0: one per core
  std::vector<std::string> operands;  // SET, then SET2 and LEVELs as typed
  std::string pairs;  // a --pairs file (varnek_tree/pairs_file.h) in place of the operands
};

using ParsedStats = Parsed<StatsOptions>;

/// Parses the arguments of `stats` (argv[0] the verb), as parseDiffArguments
/// does; the level arguments are checked here, SET2 is told from them when
/// the sets are open.
ParsedStats parseStatsArguments(int argc, char** argv);

/// Returns 0 when every tree was read, 2 on any trouble (a set that does not
/// open, a level missing or invalid, a tree unsupported, a failed write).
int runStats(const StatsOptions& options, const Io& io);

}  // namespace varnek::cli

#endif
