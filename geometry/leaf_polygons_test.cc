#include "geometry/leaf_polygons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/area.h"
#include "testing/tree_nodes.h"

namespace varnek::geometry {
namespace {

using tree::Child;
using tree::fixedFromInt;

constexpr int64_t kUnit = 65536;

struct Room {
  LevelLines lines;
  tree::Tree tree;
};

LevelLines linesOf(const std::vector<std::array<int, 4>>& ends) {
  tree::LevelGeometry geometry;
  for (const auto& e : ends) {
    const uint32_t v = static_cast<uint32_t>(geometry.vertices.size());
    geometry.vertices.push_back({fixedFromInt(e[0]), fixedFromInt(e[1])});
    geometry.vertices.push_back({fixedFromInt(e[2]), fixedFromInt(e[3])});
    geometry.lines.push_back({v, v + 1, false, static_cast<uint32_t>(geometry.lines.size())});
  }
  geometry.lineDefCount = static_cast<uint32_t>(geometry.lines.size());
  LevelLines lines;
  levelLinesFrom(geometry, &lines);
  return lines;
}

using testing::treeNode;

Child leaf(uint32_t index) { return Child{index, true}; }

// A square room 256 wide, its walls clockwise (their fronts face in), split
// by a two-sided line x = 128 (line 4, its front facing +x).  The root's
// partition is that line; subsector 0 is the right half, 1 the left.
Room splitSquare(tree::Fixed partitionX = fixedFromInt(128)) {
  Room room;
  room.lines = linesOf({{0, 0, 0, 256}, {0, 256, 256, 256}, {256, 256, 256, 0}, {256, 0, 0, 0}, {128, 0, 128, 256}});
  room.tree.nodes = {treeNode(partitionX, 0, 0, fixedFromInt(256), leaf(0), leaf(1))};
  room.tree.subsectors = {{0, 4}, {4, 4}};
  room.tree.segs = {{0, 0, 4, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}, {0, 0, 3, 0},
                    {0, 0, 4, 1}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 3, 0}};
  return room;
}

LeafPolygons polygonsOf(const Room& room) {
  LeafPolygons polygons;
  EXPECT_TRUE(computeLeafPolygons(room.tree, room.lines, &polygons)) << polygons.problem;
  return polygons;
}

TEST(LeafPolygons, HalvesOfASquareExactly) {
  const LeafPolygons polygons = polygonsOf(splitSquare());
  ASSERT_EQ(polygons.leaves.size(), 2u);
  for (uint32_t s = 0; s < 2; ++s) {
    ASSERT_EQ(cornerCount(polygons, s), 4u);
    EXPECT_EQ(compareAreas(leafArea(polygons, s), ExactArea(128 * 256)), 0);
    EXPECT_DOUBLE_EQ(polygons.leaves[s].area, 128.0 * 256);
  }
  // The right half's corners are the points with x in {128, 256}, y in {0, 256}.
  int onRight = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    const Point p = approximate(leafCorner(polygons, 0, k));
    onRight += (p.x == 128 || p.x == 256) && (p.y == 0 || p.y == 256);
  }
  EXPECT_EQ(onRight, 4);
  EXPECT_FALSE(samePolygon(polygons, 0, polygons, 1));
  AreaSum sum;
  for (uint32_t s = 0; s < 2; ++s) sum.addLeaf(polygons, s);
  EXPECT_EQ(compareAreas(sum.value(), ExactArea(256 * 256)), 0);
}

TEST(LeafPolygons, OneStepOffChangesTheLeavesItBounds) {
  // With segs of line 4 on both sides, the leaf the partition moves into
  // shrinks, and the other one's seg cuts back the sliver it gains.
  const LeafPolygons exact = polygonsOf(splitSquare());
  const LeafPolygons moved = polygonsOf(splitSquare(fixedFromInt(128) + 1));
  EXPECT_FALSE(samePolygon(exact, 0, moved, 0));
  EXPECT_TRUE(samePolygon(exact, 1, moved, 1));
  const ExactArea step = ExactArea(256, kUnit);
  EXPECT_EQ(compareAreas(leafArea(moved, 0) + step, ExactArea(128 * 256)), 0);
  EXPECT_EQ(compareAreas(leafArea(moved, 1), ExactArea(128 * 256)), 0);
  // Bounded by the partition alone (minisegs there), both leaves change.
  Room bare = splitSquare(), bareMoved = splitSquare(fixedFromInt(128) + 1);
  for (Room* room : {&bare, &bareMoved}) room->tree.segs[0].lineDef = room->tree.segs[4].lineDef = tree::kNoLineDef;
  const LeafPolygons a = polygonsOf(bare), b = polygonsOf(bareMoved);
  for (uint32_t s = 0; s < 2; ++s) {
    EXPECT_TRUE(samePolygon(a, s, exact, s));
    EXPECT_FALSE(samePolygon(a, s, b, s));
  }
  EXPECT_EQ(compareAreas(leafArea(b, 1), ExactArea(128 * 256) + step), 0);
}

TEST(LeafPolygons, SameLeavesWhateverTheStorage) {
  const Room room = splitSquare();
  Room reversed = room;
  // Direction reversed: its children swap.
  reversed.tree.nodes[0] = treeNode(fixedFromInt(128), fixedFromInt(256), 0, fixedFromInt(-64), leaf(1), leaf(0));
  const LeafPolygons a = polygonsOf(room), b = polygonsOf(reversed);
  for (uint32_t s = 0; s < 2; ++s) {
    EXPECT_TRUE(samePolygon(a, s, b, s));
    EXPECT_EQ(polygonHash(a, s), polygonHash(b, s));
  }
}

TEST(LeafPolygons, SegsCutTheRegionToTheirSector) {
  // A right triangle: walls up the y axis, along the hypotenuse and back;
  // one subsector, no nodes.  Its region is the bounds square; its segs cut
  // it to the triangle.
  Room room;
  room.lines = linesOf({{0, 0, 0, 256}, {0, 256, 256, 0}, {256, 0, 0, 0}});
  room.tree.subsectors = {{0, 3}};
  room.tree.segs = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}};
  const LeafPolygons polygons = polygonsOf(room);
  ASSERT_EQ(cornerCount(polygons, 0), 3u);
  EXPECT_EQ(compareAreas(leafArea(polygons, 0), ExactArea(128 * 256)), 0);
  // The same walls seen from behind leave nothing.
  for (tree::TreeSeg& seg : room.tree.segs) seg.side = 1;
  const LeafPolygons behind = polygonsOf(room);
  EXPECT_TRUE(behind.leaves[0].empty());
  EXPECT_EQ(compareAreas(leafArea(behind, 0), ExactArea(0)), 0);
  EXPECT_FALSE(samePolygon(behind, 0, behind, 0));  // empty is identical to nothing
}

TEST(LeafPolygons, RationalCornersAndZeroAreaLeaves) {
  Room room = splitSquare();
  // A partition from (0, 0) towards (3, 1) (in 1/65536 steps) and a child
  // along the bounds' edge x = 0, whose left holds nothing.
  room.tree.nodes = {treeNode(0, 0, 0, fixedFromInt(1), leaf(1), leaf(2)),
                     treeNode(0, 0, 3, 1, leaf(0), Child{0, false})};
  room.tree.subsectors = {{0, 1}, {1, 1}, {2, 1}};
  room.tree.segs = {{0, 0, tree::kNoLineDef, 0}, {0, 0, tree::kNoLineDef, 0}, {0, 0, tree::kNoLineDef, 0}};
  const LeafPolygons polygons = polygonsOf(room);
  EXPECT_TRUE(polygons.leaves[2].empty());
  // Below the line y = x / 3: the triangle (0,0) (256,0) (256, 256/3).
  EXPECT_EQ(compareAreas(leafArea(polygons, 0), ExactArea(256 * 256, 6)), 0);
  EXPECT_EQ(compareAreas(leafArea(polygons, 0) + leafArea(polygons, 1), ExactArea(256 * 256)), 0);
  bool rational = false;
  for (uint32_t k = 0; k < cornerCount(polygons, 0); ++k) {
    const ExactPoint p = leafCorner(polygons, 0, k);
    rational = rational || (p.y % p.den != 0);
  }
  EXPECT_TRUE(rational);  // 256/3 is no 16.16 value
}

TEST(LeafPolygons, BrokenTreesGetNoPolygons) {
  struct Case {
    const char* name;
    void (*spoil)(Room*);
    PolygonStatus status;
    const char* problem;
  } cases[] = {
      {"cycle", [](Room* r) { r->tree.nodes[0].child[1] = Child{0, false}; }, PolygonStatus::BadTree,
       "node 0 is reached twice"},
      {"child out of range", [](Room* r) { r->tree.nodes[0].child[0] = leaf(9); }, PolygonStatus::BadTree,
       "subsector 9 is out of range"},
      {"leaf never reached", [](Room* r) { r->tree.nodes[0].child[0] = leaf(1); }, PolygonStatus::BadTree,
       "subsector 1 is reached twice"},
      {"no direction", [](Room* r) { r->tree.nodes[0].dy = 0; }, PolygonStatus::BadTree,
       "node 0: its partition has no direction"},
      {"line missing", [](Room* r) { r->tree.segs[6].lineDef = 5; }, PolygonStatus::BadSeg,
       "seg 6: linedef 5 is not a line of the level"},
      {"odd side", [](Room* r) { r->tree.segs[1].side = 255; }, PolygonStatus::BadSeg,
       "seg 1: side 255 is neither front (0) nor back (1)"},
      {"segs past the end", [](Room* r) { r->tree.subsectors[1].segCount = 5; }, PolygonStatus::BadTree,
       "subsector 1: its segs run past the seg count"},
      {"no lines", [](Room* r) { r->lines = LevelLines{}; }, PolygonStatus::NoBounds,
       "the level has no lines, so no bounds"},
  };
  for (const Case& c : cases) {
    Room room = splitSquare();
    c.spoil(&room);
    LeafPolygons polygons;
    EXPECT_FALSE(computeLeafPolygons(room.tree, room.lines, &polygons)) << c.name;
    EXPECT_EQ(polygons.status, c.status) << c.name;
    EXPECT_EQ(polygons.problem, c.problem) << c.name;
    EXPECT_TRUE(polygons.leaves.empty()) << c.name;
  }
}

// A chain of partitions each tangent to a circle: every cut adds a corner,
// so the work grows with the square of the depth and the budget ends it.
TEST(LeafPolygons, WorkIsBounded) {
  Room room;
  room.lines = linesOf({{-20000, -20000, 20000, 20000}});
  const int depth = 12000;
  for (int k = 0; k < depth; ++k) {
    const double angle = 2 * 3.14159265358979 * k / depth;
    const double r = 10000.0 * kUnit;
    const tree::Fixed x = static_cast<tree::Fixed>(std::lround(r * std::cos(angle)));
    const tree::Fixed y = static_cast<tree::Fixed>(std::lround(r * std::sin(angle)));
    // Tangent upwards-counterclockwise: the circle on its left, child 1.
    const tree::Fixed dx = static_cast<tree::Fixed>(std::lround(-std::sin(angle) * kUnit * 64));
    const tree::Fixed dy = static_cast<tree::Fixed>(std::lround(std::cos(angle) * kUnit * 64));
    const Child next = k + 1 < depth ? Child{static_cast<uint32_t>(k + 1), false} : leaf(static_cast<uint32_t>(depth));
    room.tree.nodes.push_back(treeNode(x, y, dx, dy, leaf(static_cast<uint32_t>(k)), next));
  }
  // The root is the last node: reverse the chain's numbers.
  std::reverse(room.tree.nodes.begin(), room.tree.nodes.end());
  for (tree::TreeNode& n : room.tree.nodes) {
    if (!n.child[1].isSubsector) n.child[1].index = static_cast<uint32_t>(depth - 1) - n.child[1].index;
  }
  room.tree.subsectors.assign(depth + 1, {0, 1});
  room.tree.segs = {{0, 0, tree::kNoLineDef, 0}};
  LeafPolygons polygons;
  EXPECT_FALSE(computeLeafPolygons(room.tree, room.lines, &polygons));
  EXPECT_EQ(polygons.status, PolygonStatus::OverBudget);
  EXPECT_EQ(polygons.problem, "the tree takes more than 33554432 corner steps to cut into polygons");
  // A tenth of it fits, and its innermost leaf has a corner per partition.
  room.tree.nodes.erase(room.tree.nodes.begin(), room.tree.nodes.end() - depth / 10);
  for (tree::TreeNode& n : room.tree.nodes) {
    if (!n.child[1].isSubsector) n.child[1].index -= static_cast<uint32_t>(depth - depth / 10);
    if (n.child[1].isSubsector || n.child[1].index >= room.tree.nodes.size()) n.child[1] = leaf(static_cast<uint32_t>(depth / 10));
  }
  room.tree.subsectors.assign(depth / 10 + 1, {0, 1});
  for (uint32_t k = 0; k < room.tree.nodes.size(); ++k) room.tree.nodes[k].child[0] = leaf(k);
  ASSERT_TRUE(computeLeafPolygons(room.tree, room.lines, &polygons)) << polygons.problem;
  EXPECT_GT(cornerCount(polygons, depth / 10), static_cast<uint32_t>(depth / 10 / 2));
}

}  // namespace
}  // namespace varnek::geometry
