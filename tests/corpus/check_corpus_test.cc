// The soundness check on real trees: Freedoom's levels as zdbsp built them
// are sound under the rules, and one change seeded into such a tree is
// found at exactly the node, subsector or seg it was made at, with the
// amount it was made by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/check.h"
#include "tests/corpus/require_corpus.h"
#include "tests/corpus/tree_corpus.h"
#include "tree/level_geometry.h"

namespace varnek::corpus {
namespace {

using geometry::CheckFinding;
using geometry::CheckRule;

constexpr int64_t kUnit = 65536;

struct Checked {
  tree::Tree tree;
  tree::LevelGeometry geometry;
  geometry::CheckLevel level;
};

// The tree and lines of `level` in freedoom2 as `command` built it.
bool load(const std::string& command, tree::TreeKind kind, tree::TreeFormat format, const std::string& level,
          Checked* out) {
  const tree::LoadedTree& loaded = corpusTree(TreeRef{"freedoom2", command, kind, format}, level);
  const tree::LevelRef* ref = corpusLevel("freedoom2", command, level);
  if (loaded.status != tree::LoadStatus::Ok || ref == nullptr) return false;
  out->tree = loaded.tree;
  tree::Findings findings;
  if (!tree::readLevelGeometry(*ref, &out->geometry, &findings)) return false;
  geometry::prepareCheckLevel(out->geometry, out->geometry.lineDefCount, &out->level);
  return true;
}

geometry::TreeCheck run(const Checked& checked, bool gl) {
  geometry::TreeCheck check;
  geometry::checkTree(checked.tree, gl, checked.level, &check);
  return check;
}

std::vector<CheckFinding> ofRule(const geometry::TreeCheck& check, CheckRule rule) {
  std::vector<CheckFinding> found;
  for (const CheckFinding& finding : check.findings) {
    if (finding.rule == rule) found.push_back(finding);
  }
  return found;
}

bool amountIs(const CheckFinding& finding, geometry::Amount expected) {
  return finding.hasAmount && !geometry::amountLess(finding.amount, expected) &&
         !geometry::amountLess(expected, finding.amount);
}

// The parent of every node and subsector, from the root.
struct Parents {
  std::vector<std::pair<uint32_t, int>> ofNode, ofSubsector;
};

Parents parentsOf(const tree::Tree& tree) {
  Parents parents;
  parents.ofNode.assign(tree.nodes.size(), {geometry::kNoIndex, 0});
  parents.ofSubsector.assign(tree.subsectors.size(), {geometry::kNoIndex, 0});
  for (uint32_t n = 0; n < tree.nodes.size(); ++n) {
    for (int side = 0; side < 2; ++side) {
      const tree::Child child = tree.nodes[n].child[side];
      (child.isSubsector ? parents.ofSubsector : parents.ofNode)[child.index] = {n, side};
    }
  }
  return parents;
}

// The largest x of every seg end below `child`, an oracle of its own.
tree::Fixed largestX(const tree::Tree& tree, tree::Child child) {
  if (child.isSubsector) {
    const tree::TreeSubsector& sub = tree.subsectors[child.index];
    tree::Fixed most = INT32_MIN;
    for (uint32_t g = sub.firstSeg; g < sub.firstSeg + sub.segCount; ++g) {
      most = std::max({most, tree.vertices[tree.segs[g].v1].x, tree.vertices[tree.segs[g].v2].x});
    }
    return most;
  }
  const tree::TreeNode& node = tree.nodes[child.index];
  return std::max(largestX(tree, node.child[0]), largestX(tree, node.child[1]));
}

// zdbsp's vanilla trees of Freedoom2 are sound but where the map is not:
// MAP20's crossing linedefs and its line with one sector on both sides
// leave empty leaves and a leaf in another sector.  Their leaves cover the
// sectors' area exactly on every level.
TEST(CheckCorpus, ZdbspTreesOfFreedoom2AreSoundButAtMap20sFaults) {
  VARNEK_REQUIRE_CORPUS();
  uint64_t counted = 0;
  for (const std::string& level : iwadLevels("freedoom2")) {
    Checked checked;
    ASSERT_TRUE(load("zdbsp", tree::TreeKind::Normal, tree::TreeFormat::Vanilla, level, &checked)) << level;
    const geometry::TreeCheck check = run(checked, false);
    ASSERT_TRUE(check.polygonRules) << level << ": " << check.polygonProblem;
    EXPECT_EQ(check.ruleCounts[static_cast<size_t>(CheckRule::Coverage)], 0u) << level;
    if (level == "MAP20") {
      EXPECT_EQ(check.ruleCounts[static_cast<size_t>(CheckRule::EmptySubsector)] +
                    check.ruleCounts[static_cast<size_t>(CheckRule::OtherSector)],
                check.total());
      EXPECT_GT(check.total(), 0u);
    } else {
      EXPECT_EQ(check.total(), 0u) << level;
    }
    // Split vertices truncated to integers lie off their lines, all within the allowance.
    counted += check.counted.segsOffLineDef;
    EXPECT_TRUE(geometry::amountLess(check.counted.largestOffLineDef, geometry::Amount{1, 1})) << level;
  }
  EXPECT_GT(counted, 1000u);
}

// Freedoom's own nodes, by another builder long ago: about half of the
// levels' leaves do not add up to their sectors' area.
TEST(CheckCorpus, FreedoomsShippedNodesFailCoverageOnAboutHalfTheLevels) {
  VARNEK_REQUIRE_CORPUS();
  size_t levels = 0, uncovered = 0;
  for (const std::string& level : iwadLevels("freedoom2")) {
    const tree::LoadedTree& loaded =
        corpusTree(TreeRef{"freedoom2", "glbsp", tree::TreeKind::Normal, tree::TreeFormat::Vanilla}, level);
    const tree::LevelRef* ref = corpusLevel("freedoom2", "glbsp", level);
    ASSERT_EQ(loaded.status, tree::LoadStatus::Ok) << level;
    ASSERT_NE(ref, nullptr);
    Checked checked;
    checked.tree = loaded.tree;
    tree::Findings findings;
    ASSERT_TRUE(tree::readLevelGeometry(*ref, &checked.geometry, &findings));
    geometry::prepareCheckLevel(checked.geometry, checked.geometry.lineDefCount, &checked.level);
    const geometry::TreeCheck check = run(checked, false);
    ++levels;
    uncovered += check.ruleCounts[static_cast<size_t>(CheckRule::Coverage)];
  }
  EXPECT_GT(uncovered * 3, levels);
  EXPECT_LT(uncovered * 3, levels * 2);
}

TEST(CheckCorpus, PartitionMovedPastTheLevelLeavesItsSubsectorEmpty) {
  VARNEK_REQUIRE_CORPUS();
  Checked checked;
  ASSERT_TRUE(load("zdbsp", tree::TreeKind::Normal, tree::TreeFormat::Vanilla, "MAP01", &checked));
  tree::Tree& tree = checked.tree;
  const Parents parents = parentsOf(tree);
  // A subsector below a partition along the x axis, that partition moved
  // past the level's bounds on the subsector's side, so that its side holds nothing.
  for (uint32_t s = 0; s < tree.subsectors.size(); ++s) {
    const auto [parent, side] = parents.ofSubsector[s];
    if (parent == geometry::kNoIndex || tree.nodes[parent].dy != 0) continue;
    tree::TreeNode& node = tree.nodes[parent];
    // Child 1 lies on the left of the direction: above it when dx > 0.
    const bool above = (side == 1) == (node.dx > 0);
    node.y = above ? checked.level.leafLines.top + static_cast<int32_t>(kUnit)
                   : checked.level.leafLines.bottom - static_cast<int32_t>(kUnit);
    const std::vector<CheckFinding> found = ofRule(run(checked, false), CheckRule::EmptySubsector);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].subsector, s);
    return;
  }
  FAIL() << "no partition along the x axis above a subsector";
}

TEST(CheckCorpus, ShrunkBoxIsFoundAtItsNodeWithTheMissingWidth) {
  VARNEK_REQUIRE_CORPUS();
  Checked checked;
  ASSERT_TRUE(load("zdbsp", tree::TreeKind::Normal, tree::TreeFormat::Vanilla, "MAP01", &checked));
  ASSERT_EQ(run(checked, false).total(), 0u);
  const uint32_t node = static_cast<uint32_t>(checked.tree.nodes.size() / 2);
  const tree::Fixed most = largestX(checked.tree, checked.tree.nodes[node].child[1]);
  // The box's right edge 3 units left of the farthest seg end (rounded down to whole units).
  const int16_t right = static_cast<int16_t>((most >> 16) - 3);
  checked.tree.boxes[node].child[1].right = right;
  const geometry::TreeCheck check = run(checked, false);
  const std::vector<CheckFinding> found = ofRule(check, CheckRule::BoxTooSmall);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].node, node);
  EXPECT_EQ(found[0].child, 1);
  EXPECT_TRUE(amountIs(found[0], geometry::Amount{static_cast<unsigned __int128>(most - (int64_t{right} << 16)), kUnit}));
  ASSERT_LT(found[0].seg, checked.tree.segs.size());
  const tree::TreeSeg& seg = checked.tree.segs[found[0].seg];
  EXPECT_TRUE(checked.tree.vertices[seg.v1].x == most || checked.tree.vertices[seg.v2].x == most);
  EXPECT_EQ(check.total(), 1u);
}

// A subsector whose parent's partition runs along an axis, and one of its
// segs with an end on that partition.
struct OnPartition {
  uint32_t subsector = geometry::kNoIndex, seg = 0, parent = 0;
  int side = 0;
  bool end = false;  // v2 rather than v1
};

OnPartition findOnPartition(const tree::Tree& tree, const Parents& parents) {
  for (uint32_t s = 0; s < tree.subsectors.size(); ++s) {
    const auto [parent, side] = parents.ofSubsector[s];
    if (parent == geometry::kNoIndex) continue;
    const tree::TreeNode& node = tree.nodes[parent];
    if (node.dx != 0 && node.dy != 0) continue;
    const tree::TreeSubsector& sub = tree.subsectors[s];
    for (uint32_t g = sub.firstSeg; g < sub.firstSeg + sub.segCount; ++g) {
      for (int end = 0; end < 2; ++end) {
        const tree::TreeVertex& q = tree.vertices[end ? tree.segs[g].v2 : tree.segs[g].v1];
        if (node.dx == 0 ? q.x == node.x : q.y == node.y) return OnPartition{s, g, parent, side, end == 1};
      }
    }
  }
  return OnPartition{};
}

TEST(CheckCorpus, SegEndMovedAcrossItsPartitionIsFoundAtThatSegAndNode) {
  VARNEK_REQUIRE_CORPUS();
  Checked checked;
  ASSERT_TRUE(load("zdbsp", tree::TreeKind::Normal, tree::TreeFormat::Vanilla, "MAP01", &checked));
  tree::Tree& tree = checked.tree;
  const OnPartition at = findOnPartition(tree, parentsOf(tree));
  ASSERT_NE(at.subsector, geometry::kNoIndex);
  const tree::TreeNode& node = tree.nodes[at.parent];
  tree::TreeSeg& seg = tree.segs[at.seg];
  tree::TreeVertex moved = tree.vertices[at.end ? seg.v2 : seg.v1];
  // 5 units to the far side: child 0 lies on the right of the direction.
  const int far = at.side == 0 ? 1 : -1;
  if (node.dx == 0) {
    moved.x -= far * (node.dy > 0 ? 1 : -1) * 5 * kUnit;
  } else {
    moved.y += far * (node.dx > 0 ? 1 : -1) * 5 * kUnit;
  }
  // A vertex of its own, so that no other seg moves with it.
  tree.vertices.push_back(moved);
  (at.end ? seg.v2 : seg.v1) = static_cast<uint32_t>(tree.vertices.size() - 1);
  const std::vector<CheckFinding> found = ofRule(run(checked, false), CheckRule::WrongSide);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].seg, at.seg);
  EXPECT_EQ(found[0].subsector, at.subsector);
  EXPECT_EQ(found[0].node, at.parent);
  EXPECT_TRUE(amountIs(found[0], geometry::Amount{5, 1}));
}

TEST(CheckCorpus, SegFacingAnotherSectorIsFoundAtThatSeg) {
  VARNEK_REQUIRE_CORPUS();
  Checked checked;
  ASSERT_TRUE(load("zdbsp", tree::TreeKind::Normal, tree::TreeFormat::Vanilla, "MAP01", &checked));
  tree::Tree& tree = checked.tree;
  // A seg after the first of its subsector, on a line with two sectors.
  for (uint32_t s = 0; s < tree.subsectors.size(); ++s) {
    const tree::TreeSubsector& sub = tree.subsectors[s];
    for (uint32_t g = sub.firstSeg + 1; g < sub.firstSeg + sub.segCount; ++g) {
      const geometry::CheckLevel::Line& line = checked.level.lines[tree.segs[g].lineDef];
      if (line.sector[1] == geometry::kNoIndex || line.sector[0] == line.sector[1]) continue;
      const uint32_t faces = line.sector[tree.segs[g].side];
      const uint32_t first = checked.level.lines[tree.segs[sub.firstSeg].lineDef].sector[tree.segs[sub.firstSeg].side];
      tree.segs[g].side ^= 1;
      const std::vector<CheckFinding> found = ofRule(run(checked, false), CheckRule::MixedSectors);
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].subsector, s);
      EXPECT_EQ(found[0].seg, g);
      EXPECT_EQ(found[0].sectors[0], first);
      EXPECT_EQ(found[0].sectors[1], line.sector[tree.segs[g].side]);
      EXPECT_NE(found[0].sectors[1], faces);
      return;
    }
  }
  FAIL() << "no seg on a line between two sectors";
}

// Moving a seg end 2 units off an axis-aligned linedef puts it 2 units
// off; a rounded vertex moved one more unit diagonally goes from within the
// allowance to one unit more, beyond it.
TEST(CheckCorpus, SplitVertexMovedOffItsLineIsFoundPastTheAllowanceOnly) {
  VARNEK_REQUIRE_CORPUS();
  Checked checked;
  ASSERT_TRUE(load("zdbsp", tree::TreeKind::Normal, tree::TreeFormat::Vanilla, "MAP01", &checked));
  tree::Tree& tree = checked.tree;
  const geometry::TreeCheck before = run(checked, false);
  ASSERT_GT(before.counted.segsOffLineDef, 0u);
  // The rounded seg end farthest off its line, from an oracle of its own:
  // the square distance |cross| / (|dx| + |dy|).
  uint32_t worstSeg = 0;
  int worstEnd = 0;
  double worst = -1;
  for (uint32_t g = 0; g < tree.segs.size(); ++g) {
    const geometry::CheckLevel::Line& line = checked.level.lines[tree.segs[g].lineDef];
    const double dx = line.b.x - static_cast<double>(line.a.x), dy = line.b.y - static_cast<double>(line.a.y);
    for (int end = 0; end < 2; ++end) {
      const tree::TreeVertex& q = tree.vertices[end ? tree.segs[g].v2 : tree.segs[g].v1];
      const double cross = dx * (q.y - static_cast<double>(line.a.y)) - dy * (q.x - static_cast<double>(line.a.x));
      const double distance = std::abs(cross) / (std::abs(dx) + std::abs(dy));
      if (distance > worst) {
        worst = distance;
        worstSeg = g;
        worstEnd = end;
      }
    }
  }
  EXPECT_TRUE(geometry::amountLess(before.counted.largestOffLineDef, geometry::Amount{1, 1}));
  ASSERT_EQ(ofRule(before, CheckRule::OffLineDef).size(), 0u);

  tree::TreeSeg& seg = tree.segs[worstSeg];
  const geometry::CheckLevel::Line& line = checked.level.lines[seg.lineDef];
  tree::TreeVertex moved = tree.vertices[worstEnd ? seg.v2 : seg.v1];
  const int64_t dx = int64_t{line.b.x} - line.a.x, dy = int64_t{line.b.y} - line.a.y;
  const __int128 cross = __int128{dx} * (int64_t{moved.y} - line.a.y) - __int128{dy} * (int64_t{moved.x} - line.a.x);
  // One unit on each axis away from the line moves the square distance by one.
  const int away = cross > 0 ? 1 : -1;
  moved.x -= away * (dy > 0 ? 1 : -1) * static_cast<int32_t>(kUnit);
  moved.y += away * (dx > 0 ? 1 : -1) * static_cast<int32_t>(kUnit);
  tree.vertices.push_back(moved);
  (worstEnd ? seg.v2 : seg.v1) = static_cast<uint32_t>(tree.vertices.size() - 1);
  const geometry::TreeCheck after = run(checked, false);
  const std::vector<CheckFinding> found = ofRule(after, CheckRule::OffLineDef);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].seg, worstSeg);
  const unsigned __int128 den = static_cast<unsigned __int128>(std::abs(dx) + std::abs(dy)) * kUnit;
  const unsigned __int128 was = static_cast<unsigned __int128>(cross < 0 ? -cross : cross);
  EXPECT_TRUE(amountIs(found[0], geometry::Amount{was + den, den}));
  EXPECT_EQ(after.counted.segsOffLineDef, before.counted.segsOffLineDef - 1);
}

TEST(CheckCorpus, SplitVertexMovedTwoUnitsOffItsLineIsFoundWithThatAmount) {
  VARNEK_REQUIRE_CORPUS();
  Checked checked;
  ASSERT_TRUE(load("zdbsp", tree::TreeKind::Normal, tree::TreeFormat::Vanilla, "MAP01", &checked));
  tree::Tree& tree = checked.tree;
  // A seg on a linedef along the y axis that ends at a split vertex (no end of its linedef).
  for (uint32_t g = 0; g < tree.segs.size(); ++g) {
    tree::TreeSeg& seg = tree.segs[g];
    const geometry::CheckLevel::Line& line = checked.level.lines[seg.lineDef];
    const tree::TreeVertex end = tree.vertices[seg.v2];
    if (line.a.x != line.b.x || end.x != line.a.x || (end.y == line.a.y || end.y == line.b.y)) continue;
    tree.vertices.push_back(tree::TreeVertex{end.x + 2 * static_cast<int32_t>(kUnit), end.y});
    seg.v2 = static_cast<uint32_t>(tree.vertices.size() - 1);
    const std::vector<CheckFinding> found = ofRule(run(checked, false), CheckRule::OffLineDef);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].seg, g);
    EXPECT_TRUE(amountIs(found[0], geometry::Amount{2, 1}));
    return;
  }
  FAIL() << "no seg ending at a split vertex of a vertical linedef";
}

TEST(CheckCorpus, OpenedGlLoopIsFoundAtTheSegWhereItOpens) {
  VARNEK_REQUIRE_CORPUS();
  Checked checked;
  ASSERT_TRUE(load("zdbsp -g", tree::TreeKind::Gl, tree::TreeFormat::GlV2, "MAP01", &checked));
  ASSERT_EQ(run(checked, true).total(), 0u);
  tree::Tree& tree = checked.tree;
  const uint32_t s = static_cast<uint32_t>(tree.subsectors.size() / 3);
  const uint32_t g = tree.subsectors[s].firstSeg;
  const tree::TreeVertex end = tree.vertices[tree.segs[g].v2];
  tree.vertices.push_back(tree::TreeVertex{end.x + 2 * static_cast<int32_t>(kUnit), end.y - static_cast<int32_t>(kUnit)});
  tree.segs[g].v2 = static_cast<uint32_t>(tree.vertices.size() - 1);
  const std::vector<CheckFinding> found = ofRule(run(checked, true), CheckRule::GlNotConvex);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].subsector, s);
  EXPECT_EQ(found[0].seg, g);
  EXPECT_EQ(found[0].loop, CheckFinding::Loop::Open);
  EXPECT_TRUE(amountIs(found[0], geometry::Amount{2, 1}));
}

TEST(CheckCorpus, GlCornerPulledInwardIsAWrongTurn) {
  VARNEK_REQUIRE_CORPUS();
  Checked checked;
  ASSERT_TRUE(load("zdbsp -g", tree::TreeKind::Gl, tree::TreeFormat::GlV2, "MAP01", &checked));
  tree::Tree& tree = checked.tree;
  // A subsector of four or more segs whose second corner b turns right by
  // more than a unit: b moved past the chord of its neighbours a and c, an
  // eighth of its distance inwards, turns left there.
  for (uint32_t s = 0; s < tree.subsectors.size(); ++s) {
    const tree::TreeSubsector& sub = tree.subsectors[s];
    if (sub.segCount < 4) continue;
    const tree::TreeVertex a = tree.vertices[tree.segs[sub.firstSeg].v1];
    const tree::TreeVertex b = tree.vertices[tree.segs[sub.firstSeg + 1].v1];
    const tree::TreeVertex c = tree.vertices[tree.segs[sub.firstSeg + 2].v1];
    const int64_t cross = (int64_t{c.x} - a.x) * (int64_t{b.y} - a.y) - (int64_t{c.y} - a.y) * (int64_t{b.x} - a.x);
    const int64_t width = std::abs(int64_t{c.x} - a.x) + std::abs(int64_t{c.y} - a.y);
    if (width == 0 || cross < 16 * kUnit * width) continue;
    const int64_t mx = (int64_t{a.x} + c.x) / 2, my = (int64_t{a.y} + c.y) / 2;
    const tree::TreeVertex inward{static_cast<int32_t>(mx + (mx - b.x) / 8), static_cast<int32_t>(my + (my - b.y) / 8)};
    tree.vertices.push_back(inward);
    const uint32_t v = static_cast<uint32_t>(tree.vertices.size() - 1);
    tree.segs[sub.firstSeg].v2 = v;
    tree.segs[sub.firstSeg + 1].v1 = v;
    const std::vector<CheckFinding> found = ofRule(run(checked, true), CheckRule::GlNotConvex);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].subsector, s);
    EXPECT_EQ(found[0].seg, sub.firstSeg + 1);
    EXPECT_EQ(found[0].loop, CheckFinding::Loop::WrongTurn);
    return;
  }
  FAIL() << "no subsector of four segs";
}

TEST(CheckCorpus, CrossingLinedefsOfMap20AreNamedAtTheFindingsThere) {
  VARNEK_REQUIRE_CORPUS();
  Checked checked;
  ASSERT_TRUE(load("zdbsp -g", tree::TreeKind::Gl, tree::TreeFormat::GlV2, "MAP20", &checked));
  ASSERT_EQ(checked.level.crossings.size(), 4u);
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (const geometry::CheckLevel::Crossing& crossing : checked.level.crossings) {
    pairs.emplace_back(crossing.lines[0], crossing.lines[1]);
  }
  std::sort(pairs.begin(), pairs.end());
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1575, 1647}, {1590, 1648}, {1595, 1647}, {1596, 1648}};
  EXPECT_EQ(pairs, expected);
  const geometry::TreeCheck check = run(checked, true);
  size_t crossing = 0;
  for (const CheckFinding& finding : check.findings) crossing += finding.mapFault == geometry::MapFault::Crossing;
  EXPECT_GT(crossing, 0u);
  // Linedef 285 has sector 458 on both sides: the leaves on it are told apart from builder faults.
  bool sameSector = false;
  for (const CheckFinding& finding : check.findings) {
    sameSector = sameSector || (finding.mapFault == geometry::MapFault::SameSector && finding.mapLines[0] == 285);
  }
  EXPECT_TRUE(sameSector);
}

}  // namespace
}  // namespace varnek::corpus
