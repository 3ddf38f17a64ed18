#include "compare/level_regions.h"

#include <gtest/gtest.h>

#include "compare/tree_diff.h"
#include "testing/tree_nodes.h"

namespace varnek::tree {
namespace {

constexpr Fixed kUnit = 65536;

using testing::treeNodeAt;

Child leaf(uint32_t index) { return Child{index, true}; }
Child inner(uint32_t index) { return Child{index, false}; }

// A square room 256 wide, walls clockwise (fronts facing in).
geometry::LevelLines room() {
  LevelGeometry geometry;
  geometry.vertices = {{0, 0}, {0, 256 * kUnit}, {256 * kUnit, 256 * kUnit}, {256 * kUnit, 0}};
  for (uint32_t k = 0; k < 4; ++k) geometry.lines.push_back({k, (k + 1) % 4, false, k});
  geometry.lineDefCount = 4;
  geometry::LevelLines lines;
  geometry::levelLinesFrom(geometry, &lines);
  return lines;
}

// Every leaf one miniseg: its polygon is its region.
Tree withLeaves(std::vector<TreeNode> nodes, uint32_t leaves, TreeFormat format = TreeFormat::Xgln) {
  Tree tree;
  tree.format = format;
  tree.nodes = std::move(nodes);
  tree.vertices = {{0, 0}, {kUnit, 0}};
  for (uint32_t k = 0; k < leaves; ++k) {
    tree.subsectors.push_back({k, 1});
    tree.segs.push_back({0, 1, kNoLineDef, 0, kNoPartner});
  }
  return tree;
}

LevelRegions compare(const Tree& a, const Tree& b) {
  const geometry::LevelLines lines = room();
  geometry::LeafPolygons pa, pb;
  geometry::computeLeafPolygons(a, lines, &pa);
  geometry::computeLeafPolygons(b, lines, &pb);
  LevelRegions regions;
  compareRegions(a, pa, b, pb, &regions);
  return regions;
}

// The room cut into quarters at x = 128 and y = 128: first by x, then by y
// on each side; and first by y, then by x.  Two shapes, one cut.
TEST(LevelRegions, TreesOfAnotherShapeWithTheSameLeaves) {
  const Tree byX = withLeaves({treeNodeAt(0, 128, 1, 0, leaf(0), leaf(1)), treeNodeAt(0, 128, 1, 0, leaf(2), leaf(3)),
                               treeNodeAt(128, 0, 0, 1, inner(0), inner(1))},
                              4);
  const Tree byY = withLeaves({treeNodeAt(128, 0, 0, 1, leaf(3), leaf(1)), treeNodeAt(128, 0, 0, -1, leaf(2), leaf(0)),
                               treeNodeAt(0, 128, -1, 0, inner(0), inner(1))},
                              4);
  TreeDiff diff;
  diffTrees(byX, byY, &diff);
  EXPECT_FALSE(diff.differences.empty());
  const LevelRegions regions = compare(byX, byY);
  ASSERT_TRUE(regions.compared);
  ASSERT_EQ(regions.pairs.size(), 4u);
  EXPECT_EQ(geometry::compareAreas(regions.identicalArea, geometry::ExactArea(256 * 256)), 0);
  EXPECT_EQ(regions.share, 1.0);
  EXPECT_EQ(regions.otherSegs, 0u);
  EXPECT_TRUE(regions.minisegs);
  // byX's leaves: 0 below right, 1 above right, 2 below left, 3 above left;
  // byY's: 0 below right, 1 above left, 2 below left, 3 above right.
  const std::pair<uint32_t, uint32_t> expected[] = {{0, 0}, {1, 3}, {2, 2}, {3, 1}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(regions.pairs[k].leaf1, expected[k].first);
    EXPECT_EQ(regions.pairs[k].leaf2, expected[k].second);
    EXPECT_DOUBLE_EQ(regions.pairs[k].area, 128.0 * 128);
  }
}

TEST(LevelRegions, SegsTakePartByLineSideAndExactEnds) {
  Tree a = withLeaves({treeNodeAt(128, 0, 0, 1, leaf(0), leaf(1))}, 2);
  Tree b = a;
  // One miniseg's end moved by 1/65536: with two GL trees it counts.
  b.vertices[1].x += 1;
  LevelRegions regions = compare(a, b);
  EXPECT_EQ(regions.pairs.size(), 2u);
  EXPECT_EQ(regions.otherSegs, 2u);
  for (const IdenticalPair& pair : regions.pairs) EXPECT_FALSE(pair.sameSegs);
  // With a normal tree on one side minisegs take no part.
  b.format = TreeFormat::Vanilla;
  regions = compare(a, b);
  EXPECT_FALSE(regions.minisegs);
  EXPECT_EQ(regions.otherSegs, 0u);
  // A seg's side counts: the same segs on the other side of line 0 (which
  // faces in on side 0) leave no area at all, so nothing is identical.
  Tree c = a;
  for (TreeSeg& seg : c.segs) {
    seg.lineDef = 0;
    seg.side = 1;
  }
  regions = compare(a, c);
  EXPECT_EQ(regions.trees[1].emptyLeaves, 2u);
  EXPECT_TRUE(regions.pairs.empty());
  EXPECT_EQ(regions.share, 0.0);
  std::vector<SegKey> keys;
  segKeysOf(c, 0, false, &keys);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].lineDef, 0u);
  EXPECT_EQ(keys[0].side, 1);
  EXPECT_EQ(keys[0].end.x, kUnit);
}

TEST(LevelRegions, NoPolygonsNoComparison) {
  Tree a = withLeaves({treeNodeAt(128, 0, 0, 1, leaf(0), leaf(1))}, 2);
  Tree b = a;
  b.segs[1].lineDef = 7;  // no such line
  const LevelRegions regions = compare(a, b);
  EXPECT_FALSE(regions.compared);
  EXPECT_EQ(regions.trees[0].status, geometry::PolygonStatus::Ok);
  EXPECT_EQ(regions.trees[1].status, geometry::PolygonStatus::BadSeg);
  EXPECT_EQ(regions.trees[1].problem, "seg 1: linedef 7 is not a line of the level");
  EXPECT_TRUE(regions.pairs.empty());
  RegionTotals totals;
  countRegions(regions, &totals);
  EXPECT_EQ(totals.levels, 0u);
}

}  // namespace
}  // namespace varnek::tree
