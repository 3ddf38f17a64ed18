// The tree layer on every level of Freedoom, rebuilt by zdbsp and glbsp in
// every node format they write: each tree decodes as the format its
// builder's options give and loads sound, and trees that the builders make
// alike compare the same under the exact walk, however they are stored.
// One builder's two different trees (zdbsp -g: normal and GL) must differ,
// or the walk would be blind.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "compare/tree_diff.h"
#include "tests/corpus/require_corpus.h"
#include "tests/corpus/tree_corpus.h"

namespace varnek::corpus {
namespace {

using tree::LoadedTree;
using tree::TreeFormat;
using tree::TreeKind;

constexpr TreeKind kNormal = TreeKind::Normal;
constexpr TreeKind kGl = TreeKind::Gl;

struct TreePair {
  std::string level;  // "" when Freedoom is missing
  TreeRef a, b;
};

void PrintTo(const TreePair& pair, std::ostream* out) {
  *out << pair.a.source << " " << pair.level << ": " << label(pair.a) << " against "
       << label(pair.b);
}

std::string pairName(const ::testing::TestParamInfo<TreePair>& info) {
  const TreePair& pair = info.param;
  if (pair.level.empty()) return "FreedoomMissing";
  return pair.a.source + "_" + pair.level + "_" + label(pair.a) + "_vs_" + label(pair.b);
}

struct Side {
  const char* command;
  TreeKind kind;
  TreeFormat format;
};

// Every pair of `table` on every level of both IWADs, level by level, so
// that each level's trees are decoded once (tree_corpus.h).
std::vector<TreePair> onEveryLevel(const std::vector<std::pair<Side, Side>>& table) {
  std::vector<TreePair> pairs;
  for (const char* iwad : {"freedoom1", "freedoom2"}) {
    for (const std::string& level : iwadLevels(iwad)) {
      for (const auto& [a, b] : table) {
        pairs.push_back({level, {iwad, a.command, a.kind, a.format},
                         {iwad, b.command, b.kind, b.format}});
      }
    }
  }
  if (pairs.empty()) pairs.push_back({});
  return pairs;
}

class TreeCorpus : public ::testing::TestWithParam<TreePair> {
 protected:
  // Loads both trees and checks that each is sound and of its format.
  void SetUp() override {
    VARNEK_REQUIRE_CORPUS();
    const TreePair& pair = GetParam();
    first = &corpusTree(pair.a, pair.level);
    ASSERT_EQ(checkSound(*first, pair.a, pair.level), "");
    second = &corpusTree(pair.b, pair.level);
    ASSERT_EQ(checkSound(*second, pair.b, pair.level), "");
    ASSERT_FALSE(first->tree.nodes.empty() || second->tree.nodes.empty());
  }

  const LoadedTree* first = nullptr;
  const LoadedTree* second = nullptr;
};

// ---- The same tree, stored otherwise

using SameTree = TreeCorpus;

TEST_P(SameTree, ComparesWithoutDifference) {
  EXPECT_EQ(treeDifferences(first->tree, second->tree), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Freedoom, SameTree,
    ::testing::ValuesIn(onEveryLevel({
        // zdbsp's normal tree in the vanilla lumps, as XNOD and as ZNOD.
        {{"zdbsp", kNormal, TreeFormat::Vanilla}, {"zdbsp -X", kNormal, TreeFormat::Xnod}},
        {{"zdbsp", kNormal, TreeFormat::Vanilla}, {"zdbsp -z", kNormal, TreeFormat::Znod}},
        {{"zdbsp", kNormal, TreeFormat::Vanilla}, {"zdbsp -Z", kNormal, TreeFormat::Znod}},
        // -G builds one tree and stores it twice.
        {{"zdbsp -G", kNormal, TreeFormat::Vanilla}, {"zdbsp -G", kGl, TreeFormat::GlV2}},
        {{"zdbsp -G -X", kNormal, TreeFormat::Xnod}, {"zdbsp -G -X", kGl, TreeFormat::Xgln}},
        {{"zdbsp -G -z", kNormal, TreeFormat::Znod}, {"zdbsp -G -z", kGl, TreeFormat::Zgln}},
        // zdbsp's GL tree in GL_ lumps V2 and V5, in SSECTORS as XGLN and ZGLN.
        {{"zdbsp -g", kGl, TreeFormat::GlV2}, {"zdbsp -x", kGl, TreeFormat::GlV2}},
        {{"zdbsp -g", kGl, TreeFormat::GlV2}, {"zdbsp -x -X", kGl, TreeFormat::Xgln}},
        {{"zdbsp -g", kGl, TreeFormat::GlV2}, {"zdbsp -g -z", kGl, TreeFormat::Zgln}},
        {{"zdbsp -g", kGl, TreeFormat::GlV2}, {"zdbsp -g -5", kGl, TreeFormat::GlV5Zdbsp}},
        // glbsp's GL tree in each version of its lumps.
        {{"glbsp", kGl, TreeFormat::GlV2}, {"glbsp -v1", kGl, TreeFormat::GlV1}},
        {{"glbsp", kGl, TreeFormat::GlV2}, {"glbsp -v3", kGl, TreeFormat::GlV3}},
        {{"glbsp", kGl, TreeFormat::GlV2}, {"glbsp -v5", kGl, TreeFormat::GlV5}},
        // With -n glbsp writes its GL tree as the normal tree too, as ZNOD with -v5.
        {{"glbsp -n", kNormal, TreeFormat::Vanilla}, {"glbsp -n", kGl, TreeFormat::GlV2}},
        {{"glbsp -n", kNormal, TreeFormat::Vanilla}, {"glbsp -v5 -n", kNormal, TreeFormat::Znod}},
    })),
    pairName);

// ---- Two trees of one build

using DifferentTrees = TreeCorpus;

TEST_P(DifferentTrees, DifferSomewhere) {
  EXPECT_GT(treeDifferences(first->tree, second->tree), 0u);
}

INSTANTIATE_TEST_SUITE_P(Freedoom, DifferentTrees,
                         ::testing::ValuesIn(onEveryLevel({
                             // -g builds the normal tree for the vanilla engine, the GL
                             // tree with minisegs: on Freedoom they always part.
                             {{"zdbsp -g", kNormal, TreeFormat::Vanilla},
                              {"zdbsp -g", kGl, TreeFormat::GlV2}},
                         })),
                         pairName);

// ---- One partition changed

struct LevelCase {
  std::string iwad, level;  // "" when Freedoom is missing
};

void PrintTo(const LevelCase& levelCase, std::ostream* out) {
  *out << levelCase.iwad << " " << levelCase.level;
}

std::vector<LevelCase> everyLevel() {
  std::vector<LevelCase> cases;
  for (const char* iwad : {"freedoom1", "freedoom2"}) {
    for (const std::string& level : iwadLevels(iwad)) cases.push_back({iwad, level});
  }
  if (cases.empty()) cases.push_back({});
  return cases;
}

// Changes `value` by `by` towards zero, so that it never overflows.
void nudge(tree::Fixed& value, tree::Fixed by) { value = value > 0 ? value - by : value + by; }

class OneChange : public ::testing::TestWithParam<LevelCase> {};

// A node of a real tree moved off its line, by a whole unit or by the least
// 16.16 step, or turned: the walk finds exactly that node, and nothing else.
TEST_P(OneChange, IsTheOnlyDifference) {
  VARNEK_REQUIRE_CORPUS();
  const TreeRef ref{GetParam().iwad, "zdbsp", kNormal, TreeFormat::Vanilla};
  const LoadedTree& original = corpusTree(ref, GetParam().level);
  ASSERT_EQ(checkSound(original, ref, GetParam().level), "");
  const size_t count = original.tree.nodes.size();
  ASSERT_GT(count, 2u);
  // A node halfway down the array, one near the start and the root.
  for (size_t index : {count / 2, size_t{1}, count - 1}) {
    const tree::TreeNode& node = original.tree.nodes[index];
    struct Change {
      const char* name;
      tree::Fixed x, y, dx, dy;
    };
    // A point moved along x leaves every line but a horizontal one, which
    // it leaves along y; a direction turned the same way is no longer
    // parallel.
    const bool horizontal = node.dy == 0;
    const tree::Fixed unit = tree::fixedFromInt(1);
    for (const Change& change :
         {Change{"moved by 1", horizontal ? 0 : unit, horizontal ? unit : 0, 0, 0},
          Change{"moved by 1/65536", horizontal ? 0 : 1, horizontal ? 1 : 0, 0, 0},
          Change{"turned", 0, 0, node.dy == 0 ? 0 : unit, node.dy == 0 ? unit : 0}}) {
      SCOPED_TRACE(std::string(change.name) + ", node " + std::to_string(index));
      tree::Tree changed = original.tree;
      tree::TreeNode& moved = changed.nodes[index];
      nudge(moved.x, change.x);
      nudge(moved.y, change.y);
      nudge(moved.dx, change.dx);
      nudge(moved.dy, change.dy);
      tree::TreeDiff diff;
      tree::diffTrees(original.tree, changed, &diff);
      ASSERT_EQ(diff.differences.size(), 1u);
      const tree::Difference& found = diff.differences[0];
      EXPECT_EQ(found.kind, tree::DifferenceKind::Partition);
      EXPECT_EQ(found.a, (tree::Child{static_cast<uint32_t>(index), false}));
      EXPECT_EQ(found.b, found.a);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Freedoom, OneChange, ::testing::ValuesIn(everyLevel()),
                         [](const auto& info) {
                           return info.param.iwad.empty() ? "FreedoomMissing"
                                                          : info.param.iwad + "_" + info.param.level;
                         });

}  // namespace
}  // namespace varnek::corpus
