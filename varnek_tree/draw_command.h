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

#include "compare/level_result.h"
#include "geometry/check.h"
#include "geometry/leaf_polygons.h"
#include "render/svg_picture.h"
#include "tree/level_geometry.h"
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

using ParsedDraw = Parsed<DrawOptions>;

/// Parses the arguments of `draw` (argv[0] the verb), as parseDiffArguments
/// does: two operands are SET and LEVEL, three SET, SET2 and LEVEL; -o is
/// required.
ParsedDraw parseDrawArguments(int argc, char** argv);

/// The picture of `result`'s level, with its lines from `level` and the
/// partitions of the top `depth` levels: of its one tree when `setCount` is
/// 1; of both when it is 2 (the level decided already, its sides Ok), with
/// the first build's leaves that have no identical leaf in the second
/// filled when `result`'s leaves were compared and `firstPolygons` holds
/// the first tree's polygons, else the subtrees that differ.
void drawLevel(const tree::LevelResult& result, int setCount, const tree::LevelGeometry& level, uint32_t depth,
               const geometry::LeafPolygons* firstPolygons, render::Picture* picture);

/// Outlines in `picture` the subsectors and nodes of `tree` with the
/// findings `check` made of it, and counts them in its legend; `polygons`
/// are the tree's leaf polygons (the subsectors' outlines), or null.
void markFindings(const tree::Tree& tree, const geometry::TreeCheck& check, const geometry::LeafPolygons* polygons,
                  render::Picture* picture);

/// The same after checking `tree` against the lines of `level` (`gl`: the
/// GL rules apply), as `check` does.
void checkAndMarkFindings(const tree::Tree& tree, bool gl, const tree::LevelGeometry& level,
                          render::Picture* picture);

/// Returns 0 when the picture is written and the trees (with two sets) are
/// the same or (with --check) the tree has no finding, 1 when they differ or
/// it has findings, 2 on trouble (a set that does not open, the
/// level missing or its tree not read, the file not written).
int runDraw(const DrawOptions& options, const Io& io);

}  // namespace varnek::cli

#endif
