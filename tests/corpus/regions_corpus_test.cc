// Trees compared by their leaves (compare/level_regions.h) on every level of
// Freedoom as zdbsp and glbsp build it: a tree against itself and against
// itself stored otherwise, zdbsp's vanilla tree against its XNOD, zdbsp
// against glbsp's GL tree and against zdbsp -p 17, and the normal against
// the GL tree of one zdbsp -g build.  The assertions are invariants of the
// definitions, not figures of one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <sstream>

#include "compare/level_regions.h"
#include "compare/tree_diff.h"
#include "geometry/leaf_polygons.h"
#include "testing/run_process.h"
#include "tests/corpus/corpus_files.h"
#include "tests/corpus/require_corpus.h"
#include "tests/corpus/tree_corpus.h"
#include "tree/level_geometry.h"

namespace varnek::corpus {
namespace {

using tree::TreeFormat;
using tree::TreeKind;

struct LevelCase {
  std::string iwad, level;  // empty when Freedoom is missing
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.iwad << " " << c.level; }

std::vector<LevelCase> everyLevel() {
  std::vector<LevelCase> cases;
  for (const char* iwad : {"freedoom1", "freedoom2"}) {
    for (const std::string& level : iwadLevels(iwad)) cases.push_back({iwad, level});
  }
  if (cases.empty()) cases.push_back({});
  return cases;
}

// One tree of the level with its polygons, from its own build's lines.
struct Leaves {
  tree::Tree tree;
  geometry::LeafPolygons polygons;
};

Leaves leavesOf(const LevelCase& c, const char* command, TreeKind kind, TreeFormat format) {
  Leaves leaves;
  const TreeRef ref{c.iwad, command, kind, format};
  const tree::LoadedTree& loaded = corpusTree(ref, c.level);
  EXPECT_EQ(checkSound(loaded, ref, c.level), "") << command;
  leaves.tree = loaded.tree;
  const tree::LevelRef* level = corpusLevel(c.iwad, command, c.level);
  EXPECT_NE(level, nullptr);
  if (level == nullptr) return leaves;
  tree::LevelGeometry geometry;
  tree::Findings findings;
  EXPECT_TRUE(tree::readLevelGeometry(*level, &geometry, &findings));
  geometry::LevelLines lines;
  geometry::levelLinesFrom(geometry, &lines);
  EXPECT_TRUE(geometry::computeLeafPolygons(leaves.tree, lines, &leaves.polygons)) << leaves.polygons.problem;
  return leaves;
}

tree::LevelRegions compare(const Leaves& a, const Leaves& b) {
  tree::LevelRegions regions;
  tree::compareRegions(a.tree, a.polygons, b.tree, b.polygons, &regions);
  EXPECT_TRUE(regions.compared);
  return regions;
}

uint64_t nonEmpty(const tree::LevelRegions& regions, int side) {
  return regions.trees[side].leaves - regions.trees[side].emptyLeaves;
}

// Every non-empty leaf of both trees in a pair: the same cut of the map.
void expectAllIdentical(const tree::LevelRegions& regions) {
  EXPECT_EQ(regions.pairs.size(), nonEmpty(regions, 0));
  EXPECT_EQ(regions.pairs.size(), nonEmpty(regions, 1));
  EXPECT_EQ(geometry::compareAreas(regions.identicalArea, regions.trees[0].area), 0);
  EXPECT_EQ(geometry::compareAreas(regions.trees[0].area, regions.trees[1].area), 0);
}

// The pairs of a against b are those of b against a, swapped; the areas
// of both builds of one map add up to the same (`order` 0), or the first's
// is the larger (1) where the second is known to lose some.
void expectSymmetric(const Leaves& a, const Leaves& b, int order = 0) {
  const tree::LevelRegions forward = compare(a, b), backward = compare(b, a);
  std::set<std::pair<uint32_t, uint32_t>> there, back;
  for (const tree::IdenticalPair& pair : forward.pairs) there.insert({pair.leaf1, pair.leaf2});
  for (const tree::IdenticalPair& pair : backward.pairs) back.insert({pair.leaf2, pair.leaf1});
  EXPECT_EQ(there, back);
  EXPECT_EQ(forward.otherSegs, backward.otherSegs);
  EXPECT_EQ(geometry::compareAreas(forward.trees[0].area, forward.trees[1].area), order)
      << geometry::toDouble(forward.trees[0].area) << " against " << geometry::toDouble(forward.trees[1].area);
  EXPECT_EQ(geometry::compareAreas(forward.identicalArea, backward.identicalArea), 0);
  EXPECT_GE(forward.share, 0.0);
  EXPECT_LE(forward.share, 1.0);
}

// The tree stored otherwise: nodes in reverse order (the root kept last)
// and every partition's direction reversed, its children swapped.
tree::Tree restored(const tree::Tree& tree) {
  tree::Tree other = tree;
  const uint32_t count = static_cast<uint32_t>(tree.nodes.size());
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t to = k + 1 == count ? k : count - 2 - k;
    tree::TreeNode node = tree.nodes[k];
    node.dx = -node.dx;
    node.dy = -node.dy;
    std::swap(node.child[0], node.child[1]);
    for (tree::Child& child : node.child) {
      if (!child.isSubsector) child.index = child.index + 1 == count ? child.index : count - 2 - child.index;
    }
    other.nodes[to] = node;
  }
  return other;
}

class RegionsCorpus : public ::testing::TestWithParam<LevelCase> {};

TEST_P(RegionsCorpus, LeavesCompareAsTheDefinitionsSay) {
  VARNEK_REQUIRE_CORPUS();
  const LevelCase& c = GetParam();
  const Leaves zdbsp = leavesOf(c, "zdbsp", TreeKind::Normal, TreeFormat::Vanilla);

  // Against itself and against itself stored otherwise: a tree the walk
  // finds different, every leaf identical.
  expectAllIdentical(compare(zdbsp, zdbsp));
  EXPECT_EQ(compare(zdbsp, zdbsp).otherSegs, 0u);
  Leaves other;
  other.tree = restored(zdbsp.tree);
  {
    tree::LevelGeometry geometry;
    tree::Findings findings;
    ASSERT_TRUE(tree::readLevelGeometry(*corpusLevel(c.iwad, "zdbsp", c.level), &geometry, &findings));
    geometry::LevelLines lines;
    geometry::levelLinesFrom(geometry, &lines);
    ASSERT_TRUE(geometry::computeLeafPolygons(other.tree, lines, &other.polygons));
  }
  const tree::LevelRegions stored = compare(zdbsp, other);
  expectAllIdentical(stored);
  EXPECT_EQ(stored.otherSegs, 0u);

  // zdbsp's vanilla tree against its XNOD: one tree, so every leaf is
  // identical; their segs differ only where a split vertex is kept whole in
  // one and in 16.16 in the other: the vanilla end is the XNOD end rounded
  // down to whole map units, on each axis.
  const Leaves extended = leavesOf(c, "zdbsp -X", TreeKind::Normal, TreeFormat::Xnod);
  const tree::LevelRegions rounding = compare(zdbsp, extended);
  expectAllIdentical(rounding);
  std::vector<tree::SegKey> vanilla, fixed;
  for (const tree::IdenticalPair& pair : rounding.pairs) {
    if (pair.sameSegs) continue;
    tree::segKeysOf(zdbsp.tree, pair.leaf1, false, &vanilla);
    tree::segKeysOf(extended.tree, pair.leaf2, false, &fixed);
    ASSERT_EQ(vanilla.size(), fixed.size());
    std::set<std::pair<int32_t, int32_t>> wholeEnds;
    for (const tree::SegKey& seg : vanilla) {
      for (const tree::TreeVertex& v : {seg.start, seg.end}) {
        EXPECT_EQ(v.x % 65536, 0);
        EXPECT_EQ(v.y % 65536, 0);
        wholeEnds.insert({v.x, v.y});
      }
    }
    for (const tree::SegKey& seg : fixed) {
      for (const tree::TreeVertex& v : {seg.start, seg.end}) {
        const int32_t floorX = static_cast<int32_t>(static_cast<uint32_t>(v.x) & 0xFFFF0000u);
        const int32_t floorY = static_cast<int32_t>(static_cast<uint32_t>(v.y) & 0xFFFF0000u);
        EXPECT_EQ(wholeEnds.count({floorX, floorY}), 1u) << pair.leaf1;
      }
    }
  }
  if (c.iwad == "freedoom2" && c.level == "MAP01") {
    EXPECT_GT(rounding.otherSegs, 0u);
  }

  // Builds that cut the map otherwise: the same area in all, pairs the same
  // both ways.  zdbsp -p 17 parts from zdbsp at the root on most levels.
  // glbsp's GL trees of E4M5 and E4M7 hold subsectors with a line seg and
  // a miniseg on one edge (their seg chains do not close, tree_corpus.h):
  // the line seg's half-plane cuts a sliver off, and the level's leaves
  // cover a few hundredths of a square unit less than zdbsp's.
  const Leaves glbsp = leavesOf(c, "glbsp", TreeKind::Gl, TreeFormat::GlV2);
  const bool glbspLoses = c.iwad == "freedoom1" && (c.level == "E4M5" || c.level == "E4M7");
  expectSymmetric(zdbsp, glbsp, glbspLoses ? 1 : 0);
  const Leaves seventeen = leavesOf(c, "zdbsp -p 17", TreeKind::Normal, TreeFormat::Vanilla);
  expectSymmetric(zdbsp, seventeen);
  const tree::LevelRegions heuristics = compare(zdbsp, seventeen);
  EXPECT_GT(heuristics.pairs.size(), 0u);

  // The normal and the GL tree of one zdbsp -g build: minisegs do not take
  // part with a normal tree on one side.
  const Leaves normal = leavesOf(c, "zdbsp -g", TreeKind::Normal, TreeFormat::Vanilla);
  const Leaves gl = leavesOf(c, "zdbsp -g", TreeKind::Gl, TreeFormat::GlV2);
  expectSymmetric(normal, gl);
  EXPECT_FALSE(compare(normal, gl).minisegs);
  EXPECT_TRUE(compare(gl, gl).minisegs);
  expectAllIdentical(compare(gl, gl));
}

INSTANTIATE_TEST_SUITE_P(Freedoom, RegionsCorpus, ::testing::ValuesIn(everyLevel()),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                           return info.param.level.empty() ? std::string("FreedoomMissing")
                                                           : info.param.iwad + "_" + info.param.level;
                         });

// UDMF levels, their lines and the GL tree read from TEXTMAP and ZNODES:
// zdbsp builds the same GL tree from the UDMF conversion as from the binary
// level (zdbsp -x), so every leaf is identical; moved by (0.5, 0.25), none
// is.
TEST(RegionsUdmf, TextmapLevelsAgainstTheirBinaryLevels) {
  VARNEK_REQUIRE_CORPUS();
  for (const char* level : {"MAP01", "MAP07"}) {
    const std::string udmf = std::string("udmf-freedoom2-") + level;
    const Leaves text = leavesOf({udmf, level}, "zdbsp", TreeKind::Gl, TreeFormat::Xgln);
    const Leaves binary = leavesOf({"freedoom2", level}, "zdbsp -x", TreeKind::Gl, TreeFormat::GlV2);
    const tree::LevelRegions regions = compare(text, binary);
    expectAllIdentical(regions);
    EXPECT_TRUE(regions.minisegs);
    const Leaves shifted =
        leavesOf({std::string("udmf-shifted-freedoom2-") + level, level}, "zdbsp", TreeKind::Gl, TreeFormat::Xgl3);
    const tree::LevelRegions moved = compare(text, shifted);
    EXPECT_TRUE(moved.pairs.empty());
    EXPECT_EQ(geometry::compareAreas(moved.trees[0].area, moved.trees[1].area), 0);
  }
}

// diff --regions on whole WADs: the same trees with other seg ends exit 0,
// every level's leaves all identical, the pairs with other segs listed with
// exact ends.
TEST(RegionsCommand, VanillaAgainstXnodInJson) {
  VARNEK_REQUIRE_CORPUS();
  const testing::ProcessResult result =
      testing::runProcess({VARNEK_TREE_BINARY, "diff", "--regions", "--format=json",
                           builtPath("freedoom2", "zdbsp"), builtPath("freedoom2", "zdbsp -X")});
  EXPECT_EQ(result.exitStatus, 0) << result.err.substr(0, 2000);
  std::istringstream in(result.out);
  uint64_t levels = 0, otherSegs = 0;
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json value = nlohmann::json::parse(line);
    if (value.contains("summary")) {
      const nlohmann::json& totals = value["summary"]["regions"];
      EXPECT_EQ(totals["levels"], levels);
      EXPECT_EQ(totals["other_segs"], otherSegs);
      EXPECT_EQ(totals["share"], 1.0);
      continue;
    }
    ++levels;
    const nlohmann::json& regions = value["regions"];
    ASSERT_EQ(regions["compared"], true) << value["level"];
    const uint64_t leaves = regions["trees"][0]["leaves"].get<uint64_t>() - regions["trees"][0]["empty"].get<uint64_t>();
    EXPECT_EQ(regions["identical"], leaves);
    EXPECT_EQ(regions["pairs"].size(), leaves);
    EXPECT_EQ(regions["identical_area_exact"], regions["trees"][0]["area_exact"]);
    EXPECT_EQ(regions["other_seg_pairs"].size(), regions["other_segs"].get<uint64_t>());
    otherSegs += regions["other_segs"].get<uint64_t>();
    for (const nlohmann::json& pair : regions["other_seg_pairs"]) {
      ASSERT_EQ(pair["segs"].size(), 2u);
      EXPECT_NE(pair["segs"][0], pair["segs"][1]);
      EXPECT_TRUE(pair["segs"][1][0]["start"][0].is_string());
    }
  }
  EXPECT_EQ(levels, 32u);
  EXPECT_GT(otherSegs, 1000u);  // thousands of split vertices rounded
}

// A partition moved by 1/65536: the leaves it bounds change, nothing else
// does.  On freedoom2 MAP01, every node whose children are both subsectors.
TEST(RegionsExactness, APartitionMovedByOneStep) {
  VARNEK_REQUIRE_CORPUS();
  const LevelCase c{"freedoom2", "MAP01"};
  const Leaves zdbsp = leavesOf(c, "zdbsp", TreeKind::Normal, TreeFormat::Vanilla);
  tree::LevelGeometry geometry;
  tree::Findings findings;
  ASSERT_TRUE(tree::readLevelGeometry(*corpusLevel(c.iwad, "zdbsp", c.level), &geometry, &findings));
  geometry::LevelLines lines;
  geometry::levelLinesFrom(geometry, &lines);
  size_t tried = 0, anyChanged = 0, bothChanged = 0;
  for (uint32_t n = 0; n < zdbsp.tree.nodes.size(); ++n) {
    const tree::TreeNode& node = zdbsp.tree.nodes[n];
    if (!node.child[0].isSubsector || !node.child[1].isSubsector) continue;
    Leaves moved;
    moved.tree = zdbsp.tree;
    // One step across the line: along x for a line that is not horizontal.
    if (node.dx != 0 && node.dy == 0) {
      moved.tree.nodes[n].y += 1;
    } else {
      moved.tree.nodes[n].x += 1;
    }
    ASSERT_TRUE(geometry::computeLeafPolygons(moved.tree, lines, &moved.polygons));
    const tree::LevelRegions regions = compare(zdbsp, moved);
    std::set<uint32_t> changed;
    std::vector<uint8_t> paired(zdbsp.tree.subsectors.size(), 0);
    for (const tree::IdenticalPair& pair : regions.pairs) {
      EXPECT_EQ(pair.leaf1, pair.leaf2);
      paired[pair.leaf1] = 1;
    }
    for (uint32_t s = 0; s < paired.size(); ++s) {
      if (!paired[s] && !zdbsp.polygons.leaves[s].empty()) changed.insert(s);
    }
    const std::set<uint32_t> bounded = {node.child[0].index, node.child[1].index};
    EXPECT_TRUE(std::includes(bounded.begin(), bounded.end(), changed.begin(), changed.end())) << n;
    // A leaf changes only when its polygon touches the partition's line (a
    // corner on it): where walls bound it away from the partition, the step
    // moves nothing of it.  The other leaf keeps its polygon when a seg of
    // its own on that line cuts back the sliver it gains.
    const geometry::ExactLine line{node.x, node.y, node.dx, node.dy};
    for (uint32_t s : changed) {
      bool touches = false;
      const uint32_t count = geometry::cornerCount(zdbsp.polygons, s);
      for (uint32_t k = 0; k < count; ++k) {
        touches = touches || geometry::sideOfCorner(geometry::edgeLine(zdbsp.polygons, s, (k + count - 1) % count),
                                                    geometry::edgeLine(zdbsp.polygons, s, k), line) == 0;
      }
      EXPECT_TRUE(touches) << n << " " << s;
    }
    anyChanged += !changed.empty();
    bothChanged += changed.size() == 2;
    ++tried;
  }
  EXPECT_GT(tried, 50u);
  EXPECT_GT(anyChanged, tried / 2);
  EXPECT_GT(bothChanged, 0u);
}

}  // namespace
}  // namespace varnek::corpus
