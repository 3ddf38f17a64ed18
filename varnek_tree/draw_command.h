// `varnek-tree draw SET [SET2] LEVEL -o FILE.svg`: the picture of a level
// with its tree's partition lines (render/svg_picture.h); with two sets,
// the first build's leaves that have no identical leaf in the second filled
// (compare/level_regions.h), or with --regions=off the subtrees where their
// trees differ, as `diff` finds them.
#ifndef VARNEK_VARNEK_TREE_DRAW_COMMAND_H
#define VARNEK_VARNEK_TREE_DRAW_COMMAND_H

#include <cstdint>
#include <string>
#include <vector>

#include "tree/load_tree.h"
#include "varnek_tree/io.h"
#include "varnek_tree/options.h"

namespace varnek::cli {

struct DrawOptions {
  tree::TreeKind trees[2] = {tree::TreeKind::Normal, tree::TreeKind::Normal};
  uint32_t depth = UINT32_MAX;  // levels of the tree drawn from the root
  bool regions = true;          // with two sets, fill the leaves that differ (--regions=off: the subtrees)
  std::string output;           // the SVG file; "-" for standard output
  bool check = false;           // outline the subsectors and nodes with findings (one set)
  std::vector<std::string> sets;  // one or two
  std::string level;              // upper case
};

struct ParsedDraw {
  ParseOutcome outcome = ParseOutcome::UsageError;
  DrawOptions options;
  std::string error;
};

/// Parses the arguments of `draw` (argv[0] the verb), as parseDiffArguments
/// does: two operands are SET and LEVEL, three SET, SET2 and LEVEL; -o is
/// required.
ParsedDraw parseDrawArguments(int argc, char** argv);

/// Returns 0 when the picture is written and the trees (with two sets) are
/// the same or (with --check) the tree has no finding, 1 when they differ or
/// it has findings, 2 on trouble (a set that does not open, the
/// level missing or its tree not read, the file not written).
int runDraw(const DrawOptions& options, const Io& io);

}  // namespace varnek::cli

#endif
