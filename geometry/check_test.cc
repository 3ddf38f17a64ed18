#include "geometry/check.h"

#include <gtest/gtest.h>
#include <random>

#include "geometry/sector_finder.h"

namespace varnek::geometry {
namespace {

using tree::fixedFromInt;

tree::TreeVertex at(int32_t x, int32_t y) { return {fixedFromInt(x), fixedFromInt(y)}; }

// Two rooms side by side: sector 0 in x 0..64, sector 1 in x 64..128, both
// y 0..64, with a two-sided line at x = 64.  Walls run clockwise around
// their rooms (the room on the right), as DOOM's front sides face.  One
// partition along x = 64 splits the rooms into a subsector each:
// subsector 0 the right room, its first seg the bottom wall.
struct Rooms {
  tree::LevelGeometry geometry;
  tree::Tree tree;

  Rooms() {
    geometry.vertices = {at(0, 0), at(64, 0), at(128, 0), at(128, 64), at(64, 64), at(0, 64)};
    auto line = [&](uint32_t v1, uint32_t v2, uint32_t front, uint32_t back) {
      tree::GeometryLine kept{v1, v2, back != tree::kNoSide, static_cast<uint32_t>(geometry.lines.size())};
      kept.side[0] = front;
      kept.side[1] = back;
      geometry.lines.push_back(kept);
    };
    line(0, 5, 0, tree::kNoSide);  // 0: left wall
    line(5, 4, 1, tree::kNoSide);  // 1: top of room 0
    line(4, 1, 2, 3);              // 2: between the rooms, front in room 0
    line(1, 0, 4, tree::kNoSide);  // 3: bottom of room 0
    line(4, 3, 5, tree::kNoSide);  // 4: top of room 1
    line(3, 2, 6, tree::kNoSide);  // 5: right wall
    line(2, 1, 7, tree::kNoSide);  // 6: bottom of room 1
    geometry.lineDefCount = 7;
    geometry.sideSectors = {0, 0, 0, 1, 0, 1, 1, 1};

    tree.format = tree::TreeFormat::Vanilla;
    tree.vertices = geometry.vertices;
    tree.ownVertexCount = 6;
    // The partition runs up x = 64: its right (child 0) is room 1.
    tree::TreeNode node{fixedFromInt(64), 0, 0, fixedFromInt(64), {{0, true}, {1, true}}};
    tree.nodes = {node};
    tree.boxes = {tree::NodeBoxes{{tree::TreeBox{64, 0, 64, 128}, tree::TreeBox{64, 0, 0, 64}}}};
    tree.segs = {
        {2, 1, 6, 0}, {1, 4, 2, 1}, {4, 3, 4, 0}, {3, 2, 5, 0},  // subsector 0: room 1
        {0, 5, 0, 0}, {5, 4, 1, 0}, {4, 1, 2, 0}, {1, 0, 3, 0},  // subsector 1: room 0
    };
    tree.subsectors = {{0, 4}, {4, 4}};
  }

  TreeCheck check() const {
    CheckLevel level;
    prepareCheckLevel(geometry, geometry.lineDefCount, &level);
    TreeCheck result;
    checkTree(tree, false, level, &result);
    return result;
  }
};

TEST(Check, TwoRoomsAreSound) {
  const TreeCheck check = Rooms().check();
  ASSERT_TRUE(check.polygonRules) << check.polygonProblem;
  EXPECT_EQ(check.total(), 0u);
  EXPECT_EQ(check.counted.segsOffLineDef, 0u);
  EXPECT_TRUE(check.counted.leavesKnown);
  EXPECT_EQ(check.counted.leavesOutOfBox, 0u);
}

// Room 1's bottom wall names sector 0: the subsector takes sector 0 from
// its first seg while its polygon lies in sector 1.
TEST(Check, SubsectorWhoseFirstSegFacesAnotherSectorThanItsPolygon) {
  Rooms rooms;
  rooms.geometry.sideSectors[7] = 0;
  const TreeCheck check = rooms.check();
  std::vector<CheckFinding> other;
  for (const CheckFinding& finding : check.findings) {
    if (finding.rule == CheckRule::OtherSector) other.push_back(finding);
  }
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].subsector, 0u);
  EXPECT_EQ(other[0].sectors[0], 0u);
  EXPECT_EQ(other[0].sectors[1], 1u);
  // The side names the wrong sector: both sectors are open there.
  EXPECT_EQ(other[0].mapFault, MapFault::Unclosed);
  EXPECT_EQ(check.ruleCounts[static_cast<size_t>(CheckRule::MixedSectors)], 3u);
}

TEST(Check, LeafSpillingOverItsBoxIsCountedNotFound) {
  Rooms rooms;
  // Room 1's box one unit short of its right wall: the wall's segs lie a
  // unit outside (a finding), the polygon too (counted).
  rooms.tree.boxes[0].child[0].right = 127;
  const TreeCheck check = rooms.check();
  EXPECT_EQ(check.ruleCounts[static_cast<size_t>(CheckRule::BoxTooSmall)], 1u);
  EXPECT_EQ(check.counted.leavesOutOfBox, 1u);
  EXPECT_FALSE(amountLess(check.counted.largestOutOfBox, Amount{1, 1}));
  EXPECT_FALSE(amountLess(Amount{1, 1}, check.counted.largestOutOfBox));
  // Half a unit is within the allowance of the integer box.
  rooms.tree.boxes[0].child[0].right = 128;
  rooms.tree.vertices[2].x += 1 << 15;
  rooms.tree.vertices[3].x += 1 << 15;
  EXPECT_EQ(rooms.check().ruleCounts[static_cast<size_t>(CheckRule::BoxTooSmall)], 0u);
}

TEST(Check, CoverageFindsTheAreaNoLeafCovers) {
  Rooms rooms;
  // The partition moved to x = 96: room 1's leaf keeps x 96..128 and room
  // 0's stops at its wall, x = 64, so x 64..96 of room 1 (2048 square
  // units) is in no leaf.
  rooms.tree.nodes[0].x = fixedFromInt(96);
  const TreeCheck check = rooms.check();
  ASSERT_EQ(check.ruleCounts[static_cast<size_t>(CheckRule::Coverage)], 1u);
  const CheckFinding& coverage = check.findings.back();
  ASSERT_EQ(coverage.rule, CheckRule::Coverage);
  EXPECT_TRUE(coverage.coverageLess);
  EXPECT_FALSE(amountLess(coverage.amount, Amount{2048, 1}));
  EXPECT_FALSE(amountLess(Amount{2048, 1}, coverage.amount));
  // Room 1's segs at x = 64 lie beyond the moved partition.
  EXPECT_EQ(check.ruleCounts[static_cast<size_t>(CheckRule::WrongSide)], 3u);
}

// The budgets end the work where they are spent and say so; the tools'
// defaults leave the small level whole.
TEST(Check, BudgetsCutTheWorkShortAndMarkIt) {
  Rooms rooms;
  // A one-sided line across both rooms, from corner (0, 64) to (128, 0),
  // crosses the line between them and touches no wall but at its ends.
  rooms.geometry.lines.push_back(tree::GeometryLine{5, 2, false, 7, {8, tree::kNoSide}});
  rooms.geometry.lineDefCount = 8;
  rooms.geometry.sideSectors.push_back(0);

  CheckLevel whole;
  prepareCheckLevel(rooms.geometry, rooms.geometry.lineDefCount, &whole);
  EXPECT_TRUE(whole.crossingsComplete);
  EXPECT_EQ(whole.crossingPairs, 1u);
  TreeCheck full;
  checkTree(rooms.tree, false, whole, &full);
  EXPECT_TRUE(full.complete);

  CheckLevel cut;
  prepareCheckLevel(rooms.geometry, rooms.geometry.lineDefCount, &cut, true, CheckBudgets{1, 1});
  EXPECT_FALSE(cut.crossingsComplete);
  EXPECT_LE(cut.crossingPairs, 1u);
  TreeCheck short_;
  checkTree(rooms.tree, false, cut, &short_);
  EXPECT_FALSE(short_.complete);
}

TEST(SectorFinder, RayThroughAVertexMeetsTheLineLeaningFarthestLeft) {
  // Two lines going up from (64, 0); the right-leaning one listed first.
  std::vector<SectorLine> lines(2);
  lines[0] = SectorLine{true, at(64, 0), at(96, 64), {7, 8}};
  lines[1] = SectorLine{true, at(64, 0), at(32, 64), {5, 6}};
  SectorFinder finder;
  buildSectorFinder(lines, &finder);
  uint32_t line = kNoIndex;
  // From (0, 0) the ray meets both at (64, 0); the point lies left of the
  // left-leaning line, on its back.
  EXPECT_EQ(sectorAt(finder, exactPoint(0, 0), &line), 6u);
  EXPECT_EQ(line, 1u);
  // Just above, the ray meets the left-leaning line first anyway; at
  // y = 64 the lines' upper ends count for neither.
  EXPECT_EQ(sectorAt(finder, exactPoint(0, 1 << 16), &line), 6u);
  EXPECT_EQ(sectorAt(finder, exactPoint(0, 64 << 16), &line), kNoIndex);
  // Between them, right of the left one: the right one's back.
  EXPECT_EQ(sectorAt(finder, exactPoint(64 << 16, 32 << 16), &line), 8u);
  EXPECT_EQ(line, 0u);
}


// The first line a ray from `point` meets, found by looking at every line
// exactly: what the bands and filters of sectorAt must agree with.
uint32_t firstLineMet(const std::vector<SectorLine>& lines, int64_t px, int64_t py) {
  using Wide = boost::multiprecision::int256_t;
  uint32_t best = kNoIndex;
  Wide bestNum = 0, bestDen = 1, bestDx = 0, bestDy = 1;
  for (uint32_t k = 0; k < lines.size(); ++k) {
    const tree::TreeVertex& l = lines[k].a.y < lines[k].b.y ? lines[k].a : lines[k].b;
    const tree::TreeVertex& u = lines[k].a.y < lines[k].b.y ? lines[k].b : lines[k].a;
    if (lines[k].a.y == lines[k].b.y || py < l.y || py >= u.y) continue;
    const Wide dx = int64_t{u.x} - l.x, dy = int64_t{u.y} - l.y;
    const Wide num = Wide(l.x) * dy + Wide(py - l.y) * dx;  // meeting x times dy
    if (num < Wide(px) * dy) continue;
    if (best != kNoIndex) {
      const Wide order = num * bestDen - bestNum * dy;
      if (order > 0 || (order == 0 && bestDx * dy - bestDy * dx <= 0)) continue;
    }
    best = k;
    bestNum = num;
    bestDen = dy;
    bestDx = dx;
    bestDy = dy;
  }
  return best;
}

TEST(SectorFinder, AgreesWithEveryLineLookedAt) {
  // Lines of a small grid (so that rays pass through vertices and run
  // along lines) and long ones across many bands, some at 1/65536 steps.
  std::mt19937 random(12345);
  auto next = [&random](uint32_t range) { return static_cast<int32_t>(random() % range); };
  for (int round = 0; round < 20; ++round) {
    std::vector<SectorLine> lines;
    for (int k = 0; k < 60; ++k) {
      const bool fine = k % 5 == 0, long_ = k % 7 == 0;
      const int32_t span = long_ ? 64 : 8;
      auto vertex = [&](int32_t x, int32_t y) {
        return fine ? tree::TreeVertex{fixedFromInt(x) + next(3) - 1, fixedFromInt(y) + next(3) - 1} : at(x, y);
      };
      const int32_t x = next(64), y = next(64);
      lines.push_back(SectorLine{true, vertex(x, y), vertex(x + next(span) - span / 2, y + next(span) - span / 2),
                                 {static_cast<uint32_t>(2 * k), static_cast<uint32_t>(2 * k + 1)}});
    }
    SectorFinder finder;
    buildSectorFinder(lines, &finder);
    for (int q = 0; q < 400; ++q) {
      const int64_t px = int64_t{next(72) - 4} * 65536 + (q % 2 == 0 ? 0 : next(65536));
      const int64_t py = int64_t{next(72) - 4} * 65536 + (q % 3 == 0 ? 0 : next(65536));
      uint32_t line = kNoIndex;
      sectorAt(finder, exactPoint(px, py), &line);
      ASSERT_EQ(line, firstLineMet(lines, px, py)) << "round " << round << " point " << px << ", " << py;
    }
  }
}

}  // namespace
}  // namespace varnek::geometry
