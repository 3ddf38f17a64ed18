/*
 * Checks the text reports of compared levels against exact strings: levels with equal, differing
 * and unreadable sides, the summary, the findings and the flushing in pieces. differingLevel
 * builds the level that most of the tests share, and decideLevel fills in verdicts and differences
 * from the sides, so it runs once the sides are set.
 */
#include "render/tree_report.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/tree_nodes.h"

namespace varnek::render {
namespace {

using namespace varnek::tree;

// Children are written {index, isSubsector}, so {1, true} is subsector 1 and {0, false} is node 0.
TreeNode node(Fixed x, Fixed y, Fixed dx, Fixed dy, Child right, Child left) {
  return varnek::testing::treeNode(x, y, dx, dy, right, left);
}

// Two trees whose roots match and whose right subtrees part: tree 1 has a
// node there, tree 2 a subsector; the left nodes differ by half a unit.
LevelResult differingLevel() {
  LevelResult result;
  result.level = "MAP02";
  for (SideResult& side : result.sides) side.status = SideStatus::Ok;
  result.sides[0].set = "a.wad";
  result.sides[1].set = "b.wad+c.wad";
  Tree& one = result.sides[0].tree;
  // The root is the last node. Here it lies on y = 0 and points right, with node 0 on its right
  // and node 1 on its left.
  one.nodes = {node(fixedFromInt(1), 0, 0, fixedFromInt(1), {0, true}, {1, true}),
               node(0, fixedFromInt(-384), fixedFromInt(32), 0, {2, true}, {3, true}),
               node(0, 0, fixedFromInt(1), 0, {0, false}, {1, false})};
  Tree& two = result.sides[1].tree;
  two.format = TreeFormat::Xnod;
  // Fixed has 16 fraction bits, so 0x8000 is one half and the point's y is -383.5.
  two.nodes = {node(0, fixedFromInt(-384) + 0x8000, fixedFromInt(-32), 0, {4, true}, {5, true}),
               node(fixedFromInt(128) + 1, 0, fixedFromInt(-1), 0, {0, false}, {7, true})};
  // The second root lies on the same line y = 0 but points left, so its sides swap: R pairs node 0
  // with subsector 7, and L pairs node 1 with node 0. That makes the two differences.
  decideLevel(&result);
  return result;
}

TEST(TreeReport, LevelWithDifferencesExactly) {
  LevelResult result = differingLevel();
  OutBuffer out;
  writeLevelText(result, TextStyle{}, &out);
  EXPECT_EQ(out.text,
            "MAP02: vanilla 3 nodes, XNOD 2 nodes: 2 differences\n"
            "  R: node against subsector\n"
            "    1: node 0 (1, 0) direction (0, 1), right subsector 0, left subsector 1\n"
            "    2: subsector 7\n"
            "  L: partitions differ\n"
            "    1: node 1 (0, -384) direction (32, 0), right subsector 2, left subsector 3\n"
            "    2: node 0 (0, -383.5) direction (-32, 0), right subsector 4, left subsector 5\n");
}

TEST(TreeReport, VerdictsSidesAndSummary) {
  LevelResult same;
  same.level = "E1M1";
  for (SideResult& side : same.sides) {
    side.status = SideStatus::Ok;
    side.tree.format = TreeFormat::GlV5;
    side.tree.nodes = {node(0, 0, 1, 0, {0, true}, {1, true})};
  }
  decideLevel(&same);
  LevelResult trouble;
  // The escape byte alone becomes '?'; the printable "[2J" after it stays.
  trouble.level = "MAP\x1b[2J";
  trouble.sides[0].status = SideStatus::Invalid;
  trouble.sides[1].status = SideStatus::Unsupported;
  decideLevel(&trouble);
  LevelResult different = differingLevel();

  RunSummary summary;
  OutBuffer out;
  for (const LevelResult* level : {&same, &trouble, &different}) {
    countLevel(*level, &summary);
    // The differing level is counted but not written, since the test above covers its text; the
    // summary still has to show its two differences.
    if (level != &different) writeLevelText(*level, TextStyle{}, &out);
  }
  writeSummaryText(summary, TextStyle{}, &out);
  EXPECT_EQ(out.text,
            "E1M1: GLv5 1 node, GLv5 1 node: same\n"
            "MAP?[2J: invalid, unsupported: invalid\n"
            "3 levels: 1 same, 1 different, 1 trouble; 2 differences\n");

  OutBuffer colored;
  writeLevelText(same, TextStyle{true}, &colored);
  // Colour codes enclose the verdict alone, not the names or the sides.
  EXPECT_EQ(colored.text, "E1M1: GLv5 1 node, GLv5 1 node: \x1b[32msame\x1b[0m\n");
}

// Neither statuses nor a verdict are set, so the findings must be written regardless of them.
TEST(TreeReport, FindingsNameTheSetAndTheLevel) {
  LevelResult result;
  result.level = "MAP07";
  result.sides[0].set = "a.wad";
  result.sides[0].findings = {{Severity::Warning, "SEGS is cut short"}};
  result.sides[1].set = "b.wad";
  result.sides[1].findings = {{Severity::Error, "no level MAP07"}};
  std::string err;
  writeFindingsText("varnek-tree", result, &err);
  EXPECT_EQ(err,
            "varnek-tree: a.wad: MAP07: warning: SEGS is cut short\n"
            "varnek-tree: b.wad: MAP07: no level MAP07\n");
}

TEST(TreeReport, LongReportsAreHandedOnInPieces) {
  LevelResult result = differingLevel();
  std::string sink;
  int flushes = 0;
  struct Context {
    std::string* sink;
    int* flushes;
  } context{&sink, &flushes};
  OutBuffer out;
  // Far shorter than the text of one difference, so each mayFlush hands the buffer on.
  out.threshold = 10;
  out.context = &context;
  // A lambda without captures converts to a plain function pointer, so its state has to travel
  // through context.
  out.flush = [](void* raw, const char* data, size_t size) {
    auto* c = static_cast<Context*>(raw);
    c->sink->append(data, size);
    ++*c->flushes;
  };
  writeLevelText(result, TextStyle{}, &out);
  flushAll(&out);
  // The last difference has already emptied the buffer, so flushAll adds no third call.
  EXPECT_EQ(flushes, 2);  // after each of the two differences
  OutBuffer whole;
  writeLevelText(result, TextStyle{}, &whole);
  EXPECT_EQ(sink, whole.text);
}

}  // namespace
}  // namespace varnek::render
