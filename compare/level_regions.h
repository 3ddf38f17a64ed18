// Two trees of one map compared by their leaves: which subsectors of the
// one cover exactly the point set of a subsector of the other, how much of
// the map that is, and whether those identical leaves hold the same segs.
// The shapes of the trees do not matter: two builds that part at the root
// may still cut most of the map the same way.
#ifndef VARNEK_COMPARE_LEVEL_REGIONS_H
#define VARNEK_COMPARE_LEVEL_REGIONS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/area.h"
#include "geometry/leaf_polygons.h"
#include "tree/tree.h"

namespace varnek::tree {

/// One tree's side of the comparison.
struct TreeRegions {
  geometry::PolygonStatus status = geometry::PolygonStatus::Ok;
  std::string problem;           // why it has no polygons, for a status other than Ok
  uint64_t leaves = 0;           // subsectors
  uint64_t emptyLeaves = 0;      // subsectors whose polygon has no area
  geometry::ExactArea area = 0;  // of all its polygons
};

/// A subsector of each tree with the same polygon.
struct IdenticalPair {
  uint32_t leaf1 = 0, leaf2 = 0;
  double area = 0;         // map units squared, rounded
  bool sameSegs = true;    // the two hold the same segs
};

struct LevelRegions {
  bool compared = false;  // both trees had polygons; else the rest is empty
  TreeRegions trees[2];
  std::vector<IdenticalPair> pairs;  // by tree 1's subsector number
  geometry::ExactArea identicalArea = 0;
  double share = 0;         // identicalArea / trees[0].area, 0 for no area
  uint64_t otherSegs = 0;   // pairs that do not hold the same segs
  bool minisegs = false;    // minisegs took part in the seg comparison (both trees GL)
};

/// True for the GL formats, whose trees have minisegs.
bool isGlFormat(TreeFormat format);

/// One seg as the comparison sees it: its linedef (kNoLineDef for a
/// miniseg), its side and its ends, exactly.
struct SegKey {
  uint32_t lineDef = kNoLineDef;
  uint8_t side = 0;
  TreeVertex start, end;
};

/// The segs of subsector `leaf` that take part (minisegs only with
/// `minisegs`), in a fixed order (`segs` replaced).  Seg ends that name no
/// vertex are taken as (0, 0): a sound tree has none.
void segKeysOf(const Tree& tree, uint32_t leaf, bool minisegs, std::vector<SegKey>* segs);

/// Compares tree 1 and tree 2 by the polygons computed for them
/// (geometry/leaf_polygons.h), into `regions` (replaced).  Without the
/// polygons of either, `compared` stays false and the trees' status and
/// problem say why.  Each subsector is in at most one pair; O(n log n) in
/// the leaves times their corners, whatever the trees hold.
void compareRegions(const Tree& tree1, const geometry::LeafPolygons& polygons1, const Tree& tree2,
                    const geometry::LeafPolygons& polygons2, LevelRegions* regions);

/// One tree's side of the comparison from its polygons: its leaves, the
/// empty ones and their area, into `side` (replaced).
void measureLeaves(const Tree& tree, const geometry::LeafPolygons& polygons, TreeRegions* side);

/// Runs both parts, perhaps at once on two threads; both are done when it
/// returns.
using RunBoth = std::function<void(const std::function<void()>&, const std::function<void()>&)>;

/// compareRegions for trees whose sides measureLeaves filled in
/// regions->trees already (on any thread): the rest of `regions` replaced.
/// With `both`, the pairs' segs are compared and their area summed through
/// it.
void compareMeasuredRegions(const Tree& tree1, const geometry::LeafPolygons& polygons1, const Tree& tree2,
                            const geometry::LeafPolygons& polygons2, LevelRegions* regions,
                            const RunBoth& both = RunBoth());

/// The sums over the levels of a run.
struct RegionTotals {
  bool wanted = false;  // the run compared leaves (diff --regions)
  uint64_t levels = 0;  // levels compared
  uint64_t leaves[2] = {0, 0};
  uint64_t identical = 0;
  uint64_t otherSegs = 0;
  geometry::ExactArea area[2] = {0, 0};
  geometry::ExactArea identicalArea = 0;
};

void countRegions(const LevelRegions& regions, RegionTotals* totals);
/// Empties `totals` for the next level, field by field: assigning a fresh
/// RegionTotals builds and destroys temporary rationals, which g++'s -O3
/// flow analysis takes for reads of uninitialized limbs.
void clearRegionTotals(RegionTotals* totals);
void addRegionTotals(const RegionTotals& from, RegionTotals* to);

}  // namespace varnek::tree

#endif
