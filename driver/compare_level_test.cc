/*
 * Exercises compareLevel from end to end on small WAD files written to a temporary directory. Each
 * test builds its stacks through the fixture, runs the comparison, then checks the returned count
 * and, in most cases, the exact text captured per stream. The cases cover matching trees, one
 * difference, a level absent from one stack, an invalid level and trees of unequal size.
 */
#include "driver/compare_level.h"

#include <gtest/gtest.h>

#include "testing/capture.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"

namespace varnek {
namespace {

using testing::CapturedOutput;
using testing::leaf;
using testing::makeNode;
using testing::TempDir;
using testing::TestLevel;
using testing::WadBuilder;

// The root comes last, as node 1, with leaf 2 on its right and node 0 on its left. Only the root's
// first coordinate varies, so two calls with different values give trees that differ in exactly
// one node.
std::vector<Node> twoNodes(int16_t rootX) {
  return {makeNode(0, 0, 1, 0, leaf(0), leaf(1)), makeNode(rootX, 0, 0, 1, leaf(2), 0)};
}

class CompareLevel : public ::testing::Test {
 protected:
  // The counter gives each stack its own file, s0.wad then s1.wad, so a second stack does not
  // overwrite the first one's data.
  std::unique_ptr<WadStack> stackOf(const WadBuilder& builder) {
    auto wad = std::make_unique<WadFile>(dir.write("s" + std::to_string(files++) + ".wad", builder));
    auto stack = std::make_unique<WadStack>();
    EXPECT_TRUE(stack->add(wad));
    return stack;
  }
  std::unique_ptr<WadStack> withLevel(const char* name, const TestLevel& level) {
    WadBuilder builder("IWAD");
    builder.lump("SHT2A0");
    level.addTo(builder, name);
    return stackOf(builder);
  }
  int32_t compare(WadStack& a, WadStack& b, const char* name) {
    int32_t result = compareLevel(a, b, name, captured.output);
    captured.sync();
    return result;
  }

  TempDir dir;
  CapturedOutput captured;
  int files = 0;
};

TEST_F(CompareLevel, MatchingTrees) {
  auto a = withLevel("MAP01", TestLevel::withNodes(twoNodes(64)));
  auto b = withLevel("MAP01", TestLevel::withNodes(twoNodes(64)));
  EXPECT_EQ(compare(*a, *b, "MAP01"), 0);
  // The name is padded to eight columns. The braces mark text that came through writeStatus;
  // compareLevel itself prints none.
  EXPECT_EQ(captured.console, "\r  MAP01   : {NODES Match}\r\n");
  EXPECT_EQ(captured.out, "");
  EXPECT_EQ(captured.err, "");
}

TEST_F(CompareLevel, SameStackMatchesItself) {
  auto a = withLevel("E1M1", TestLevel::withNodes(twoNodes(64)));
  EXPECT_EQ(compare(*a, *a, "E1M1"), 0);
  EXPECT_EQ(captured.console, "\r  E1M1    : {NODES Match}\r\n");
}

TEST_F(CompareLevel, DifferencesWriteNoStatus) {
  auto a = withLevel("MAP01", TestLevel::withNodes(twoNodes(64)));
  auto b = withLevel("MAP01", TestLevel::withNodes(twoNodes(96)));
  // One differing node counts once, although the report prints a line for each side.
  EXPECT_EQ(compare(*a, *b, "MAP01"), 1);
  EXPECT_EQ(captured.console, "\r  MAP01   : \r\n");
  EXPECT_EQ(captured.out,
            "\n:"
            "\n    1 - (   64,    0) (    0,    1) L: N     0 R: S     2"
            "\n    1 - (   96,    0) (    0,    1) L: N     0 R: S     2");
}

TEST_F(CompareLevel, MissingFromTheSecondStack) {
  auto a = withLevel("MAP01", TestLevel::withNodes(twoNodes(64)));
  auto b = withLevel("MAP02", TestLevel::withNodes(twoNodes(64)));
  EXPECT_EQ(compare(*a, *b, "MAP01"), -1);
  EXPECT_EQ(captured.err, "NODES structure is invalid\n");
  EXPECT_EQ(captured.console, "\r  MAP01   : {This level is not valid... }\r\n");
}

TEST_F(CompareLevel, InvalidFirstLevelStopsBeforeTheSecond) {
  // Both stacks get the broken level, so loading the second as well would repeat the error line.
  TestLevel broken = TestLevel::withNodes(twoNodes(64));
  broken.nodes = testing::encodeNodes({makeNode(0, 0, 1, 0, leaf(0), leaf(1))});
  auto a = withLevel("MAP01", broken);
  auto b = withLevel("MAP01", broken);
  EXPECT_EQ(compare(*a, *b, "MAP01"), -1);
  // Only the first level's finding: the second is never loaded.
  EXPECT_EQ(captured.err, "NODES structure is invalid\n");
}

TEST_F(CompareLevel, RootsAreTheLastNodes) {
  // Two nodes against five: the walk starts at node 1 and node 4.
  std::vector<Node> five = {makeNode(9, 9, 1, 1, leaf(0), leaf(1)), makeNode(9, 9, 1, 1, leaf(0), leaf(1)),
                            makeNode(9, 9, 1, 1, leaf(0), leaf(1)), makeNode(0, 0, 1, 0, leaf(0), leaf(1)),
                            makeNode(64, 0, 0, 1, leaf(2), 3)};
  auto a = withLevel("MAP01", TestLevel::withNodes(twoNodes(64)));
  auto b = withLevel("MAP01", TestLevel::withNodes(five));
  EXPECT_EQ(compare(*a, *b, "MAP01"), 0);
}

}  // namespace
}  // namespace varnek
