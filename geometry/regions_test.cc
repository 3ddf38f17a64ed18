#include "geometry/regions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace varnek::geometry {
namespace {

using tree::Child;
using tree::fixedFromInt;
using tree::TreeNode;

TreeNode line(int x, int y, int dx, int dy, Child right = {0, true}, Child left = {1, true}) {
  TreeNode node;
  node.x = fixedFromInt(x);
  node.y = fixedFromInt(y);
  node.dx = fixedFromInt(dx);
  node.dy = fixedFromInt(dy);
  node.child[0] = right;
  node.child[1] = left;
  return node;
}

double area(const Polygon& polygon) {
  double sum = 0;
  for (size_t k = 0; k < polygon.size(); ++k) {
    const Point p = polygon[k], q = polygon[(k + 1) % polygon.size()];
    sum += p.x * q.y - q.x * p.y;
  }
  return std::fabs(sum) / 2;
}

const Bounds kSquare{-10, -10, 10, 10};

TEST(Regions, ClipKeepsTheRightOfTheDirectionForChildZero) {
  // Upwards along x = 4: its right is x > 4.
  const Polygon right = clipToSide(boundsPolygon(kSquare), line(4, 0, 0, 1), 0);
  const Polygon left = clipToSide(boundsPolygon(kSquare), line(4, 0, 0, 1), 1);
  EXPECT_DOUBLE_EQ(area(right), 6 * 20);
  EXPECT_DOUBLE_EQ(area(left), 14 * 20);
  for (const Point& p : right) EXPECT_GE(p.x, 4 - kOnLineTolerance);
  // Reversed direction: the sides swap.
  EXPECT_DOUBLE_EQ(area(clipToSide(boundsPolygon(kSquare), line(4, 0, 0, -3), 0)), 14 * 20);
  // A line that misses the square leaves it whole on one side, nothing on the other.
  EXPECT_DOUBLE_EQ(area(clipToSide(boundsPolygon(kSquare), line(50, 0, 0, 1), 1)), 400);
  EXPECT_TRUE(clipToSide(boundsPolygon(kSquare), line(50, 0, 0, 1), 0).empty());
  // Zero direction: no line, the region stays whole.
  EXPECT_DOUBLE_EQ(area(clipToSide(boundsPolygon(kSquare), line(0, 0, 0, 0), 0)), 400);
}

TEST(Regions, ChordsThroughCornersAndAlongEdges) {
  Point a, b;
  ASSERT_TRUE(chordOf(boundsPolygon(kSquare), line(0, 0, 1, 1), &a, &b));
  EXPECT_NEAR(a.x, -10, 1e-9);
  EXPECT_NEAR(a.y, -10, 1e-9);
  EXPECT_NEAR(b.x, 10, 1e-9);
  EXPECT_NEAR(b.y, 10, 1e-9);
  ASSERT_TRUE(chordOf(boundsPolygon(kSquare), line(3, 10, -2, 0), &a, &b));  // the top edge
  EXPECT_NEAR(std::fabs(b.x - a.x), 20, 1e-9);
  EXPECT_FALSE(chordOf(boundsPolygon(kSquare), line(0, 11, 1, 0), &a, &b));
  EXPECT_FALSE(chordOf(boundsPolygon(kSquare), line(10, 10, 1, -1), &a, &b));  // touches a corner
  EXPECT_FALSE(chordOf(Polygon{}, line(0, 0, 1, 0), &a, &b));
}

// Root: x = 0 upwards; its right side (x > 0) node 0, the line y = 5
// pointing left, whose right side (y > 5) is node 1, the line x = 5.
tree::Tree sample() {
  tree::Tree tree;
  tree.nodes = {line(0, 5, -1, 0, {1, false}, {1, true}), line(5, 0, 0, 1, {2, true}, {3, true}),
                line(0, 0, 0, 1, {0, false}, {0, true})};
  std::swap(tree.nodes[0], tree.nodes[1]);  // node 0: x = 5; node 1: y = 5
  tree.nodes[1].child[0] = {0, false};
  tree.nodes[2].child[0] = {1, false};
  return tree;
}

TEST(Regions, WalkGivesEachPartitionInsideItsRegion) {
  const RegionWalk walk = walkRegions(sample(), kSquare, 100, nullptr);
  EXPECT_TRUE(walk.complete);
  ASSERT_EQ(walk.segments.size(), 3u);
  const PartitionSegment& root = walk.segments[0];
  EXPECT_EQ(root.node, 2u);
  EXPECT_EQ(root.depth, 0u);
  EXPECT_NEAR(std::fabs(root.b.y - root.a.y), 20, 1e-9);
  const PartitionSegment& middle = walk.segments[1];  // y = 5 for 0 <= x <= 10
  EXPECT_EQ(middle.node, 1u);
  EXPECT_EQ(middle.depth, 1u);
  EXPECT_NEAR(std::fmin(middle.a.x, middle.b.x), 0, 1e-9);
  EXPECT_NEAR(std::fmax(middle.a.x, middle.b.x), 10, 1e-9);
  EXPECT_NEAR(middle.a.y, 5, 1e-9);
  const PartitionSegment& low = walk.segments[2];  // x = 5 for 5 <= y <= 10
  EXPECT_NEAR(low.a.x, 5, 1e-9);
  EXPECT_NEAR(std::fmin(low.a.y, low.b.y), 5, 1e-9);
  EXPECT_NEAR(std::fmax(low.a.y, low.b.y), 10, 1e-9);

  const RegionWalk top = walkRegions(sample(), kSquare, 2, nullptr);
  EXPECT_EQ(top.segments.size(), 2u);
  std::vector<uint8_t> marks = {0, 1, 0};
  const RegionWalk marked = walkRegions(sample(), kSquare, 100, &marks);
  EXPECT_FALSE(marked.segments[0].marked);
  EXPECT_TRUE(marked.segments[1].marked);
  EXPECT_TRUE(marked.segments[2].marked);
}

TEST(Regions, RegionOfAPathTakesChildNumbers) {
  Polygon region;
  // Root x = 0 upwards: child 0 is x > 0.  Node 1 (y = 5 leftwards): child
  // 1, its left, is y < 5.
  ASSERT_TRUE(regionOfPath(sample(), kSquare, "01", &region));
  EXPECT_DOUBLE_EQ(area(region), 10 * 15);
  for (const Point& p : region) EXPECT_LE(p.y, 5 + kOnLineTolerance);
  ASSERT_TRUE(regionOfPath(sample(), kSquare, "1", &region));
  EXPECT_DOUBLE_EQ(area(region), 200);
  EXPECT_FALSE(regionOfPath(sample(), kSquare, "11", &region));  // past a subsector
}

TEST(Regions, CyclesAndBadIndicesEnd) {
  tree::Tree tree;
  // Node 0 is reached twice from the root (first on its left, x < 0) and
  // points back at it and past the array.
  tree.nodes = {line(-1, 0, 0, 1, {1, false}, {7, false}), line(0, 0, 0, 1, {0, false}, {0, false})};
  const RegionWalk walk = walkRegions(tree, kSquare, 1000, nullptr);
  EXPECT_EQ(walk.segments.size(), 2u);
  EXPECT_TRUE(walk.complete);
}

}  // namespace
}  // namespace varnek::geometry
