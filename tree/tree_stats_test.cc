#include "tree/tree_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace varnek::tree {
namespace {

Child node(uint32_t index) { return Child{index, false}; }
Child leaf(uint32_t index) { return Child{index, true}; }

TreeNode split(Child right, Child left) {
  TreeNode result;
  result.dx = fixedFromInt(1);
  result.child[0] = right;
  result.child[1] = left;
  return result;
}

// A chain: the root's right side is a node whose right side is a node ...,
// each left side a subsector; `length` nodes, length + 1 leaves.
Tree chain(uint32_t length) {
  Tree tree;
  for (uint32_t k = 0; k < length; ++k) {
    tree.nodes.push_back(split(k == 0 ? leaf(0) : node(k - 1), leaf(k + 1)));
  }
  tree.subsectors.resize(length + 1);
  return tree;
}

TEST(TreeStats, CountsRecordsSplitsAndAddedVertices) {
  Tree tree = chain(1);
  tree.format = TreeFormat::Xgln;
  tree.ownVertexCount = 3;
  tree.vertices.resize(5);
  tree.lumpBytes = 123;
  // Line 0's front in three segs, its back in one; line 4 in one; two minisegs.
  const uint32_t lines[] = {0, 0, 0, 0, 4, kNoLineDef, kNoLineDef};
  const uint8_t sides[] = {0, 0, 0, 1, 0, 0, 0};
  for (int k = 0; k < 7; ++k) tree.segs.push_back(TreeSeg{0, 1, lines[k], sides[k], kNoPartner});
  const TreeStats stats = computeTreeStats(tree);
  EXPECT_EQ(stats.format, TreeFormat::Xgln);
  EXPECT_EQ(stats.nodes, 1u);
  EXPECT_EQ(stats.subsectors, 2u);
  EXPECT_EQ(stats.segs, 7u);
  EXPECT_EQ(stats.minisegs, 2u);
  EXPECT_EQ(stats.splitSegs, 2u);
  EXPECT_EQ(stats.addedVertices, 2u);
  EXPECT_EQ(stats.lumpBytes, 123u);

  // With the level's lines: own vertex 2 ends no line, so the builder added it.
  LevelGeometry level;
  level.vertices.resize(3);
  level.lines = {GeometryLine{0, 1, false}, GeometryLine{1, 0, true}};
  EXPECT_EQ(computeTreeStats(tree, &level).addedVertices, 3u);
}

TEST(TreeStats, DepthAndBalanceOfAChain) {
  // Leaves at depths 4, 4, 3, 2, 1; every node but the lowest has one leaf
  // on one side and two or more on the other.
  const TreeStats stats = computeTreeStats(chain(4));
  EXPECT_EQ(stats.leaves, 5u);
  EXPECT_EQ(stats.maxDepth, 4u);
  EXPECT_DOUBLE_EQ(stats.meanDepth, 14.0 / 5.0);
  EXPECT_DOUBLE_EQ(stats.idealDepth, std::log2(5.0));
  // Leaf counts 1:1, 2:1, 3:1, 4:1: the last two are off by more than 2.
  EXPECT_DOUBLE_EQ(stats.unbalanced, 0.5);
}

TEST(TreeStats, PerfectTreeIsBalancedAtItsIdealDepth) {
  // Seven nodes over eight leaves; the root last.
  Tree tree;
  for (uint32_t k = 0; k < 4; ++k) tree.nodes.push_back(split(leaf(2 * k), leaf(2 * k + 1)));
  tree.nodes.push_back(split(node(0), node(1)));
  tree.nodes.push_back(split(node(2), node(3)));
  tree.nodes.push_back(split(node(4), node(5)));
  tree.subsectors.resize(8);
  const TreeStats stats = computeTreeStats(tree);
  EXPECT_EQ(stats.maxDepth, 3u);
  EXPECT_DOUBLE_EQ(stats.meanDepth, 3.0);
  EXPECT_DOUBLE_EQ(stats.idealDepth, 3.0);
  EXPECT_DOUBLE_EQ(stats.unbalanced, 0.0);
}

TEST(TreeStats, LeafRootAndEmptyTree) {
  Tree tree;
  tree.subsectors.resize(1);
  TreeStats stats = computeTreeStats(tree);
  EXPECT_EQ(stats.leaves, 1u);
  EXPECT_EQ(stats.maxDepth, 0u);
  EXPECT_DOUBLE_EQ(stats.idealDepth, 0.0);
  EXPECT_DOUBLE_EQ(stats.unbalanced, 0.0);
  stats = computeTreeStats(Tree{});
  EXPECT_EQ(stats.subsectors, 0u);
  EXPECT_DOUBLE_EQ(stats.idealDepth, 0.0);
}

TEST(TreeStats, CyclesSharedNodesAndBadIndicesEndAsLeaves) {
  Tree tree;
  // Node 0 points back at the root and past the array; the root reaches
  // node 0 twice.
  tree.nodes = {split(node(1), node(99)), split(node(0), node(0))};
  const TreeStats stats = computeTreeStats(tree);
  EXPECT_EQ(stats.leaves, 3u);  // root's second visit of 0, node 0's two
  EXPECT_EQ(stats.maxDepth, 2u);
  // Root: 2 against 1 leaves; node 0: 1 against 1.
  EXPECT_DOUBLE_EQ(stats.unbalanced, 0.0);
}

}  // namespace
}  // namespace varnek::tree
