#include "compare/tree_diff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/tree_nodes.h"

namespace varnek::tree {
namespace {

constexpr Fixed kMin = INT32_MIN;
constexpr Fixed kMax = INT32_MAX;

Fixed f(int32_t value) { return fixedFromInt(value); }

Child node(uint32_t index) { return Child{index, false}; }
Child leaf(uint32_t index) { return Child{index, true}; }

TreeNode line(Fixed x, Fixed y, Fixed dx, Fixed dy, Child right = leaf(0), Child left = leaf(1)) {
  return varnek::testing::treeNode(x, y, dx, dy, right, left);
}

Tree treeOf(std::vector<TreeNode> nodes) {
  Tree tree;
  tree.nodes = std::move(nodes);
  return tree;
}

struct LineCase {
  const char* what;
  TreeNode a, b;
  bool same;
};

TEST(SamePartitionLine, Table) {
  const LineCase cases[] = {
      {"identical", line(f(1), f(2), f(3), f(4)), line(f(1), f(2), f(3), f(4)), true},
      {"longer direction", line(0, 0, f(1), f(2)), line(0, 0, f(7), f(14)), true},
      {"reversed direction", line(0, 0, f(1), f(2)), line(0, 0, f(-3), f(-6)), true},
      {"another point on the line", line(0, 0, f(1), f(2)), line(f(-5), f(-10), f(2), f(4)), true},
      {"fractional point on the line", line(0, 0, f(2), f(1)), line(f(1), 0x8000, f(2), f(1)), true},
      {"parallel, off by 1/65536 in y", line(0, 0, f(1), f(2)), line(0, 1, f(1), f(2)), false},
      {"parallel, off by 1/65536 in x", line(0, 0, f(1), 0), line(f(9), 1, f(-4), 0), false},
      {"not parallel by 1/65536", line(0, 0, f(1), f(1)), line(0, 0, f(1), f(1) + 1), false},
      {"crossing at the point", line(0, 0, f(1), 0), line(0, 0, 0, f(1)), false},
      {"zero direction in one", line(0, 0, 0, 0), line(0, 0, f(1), 0), false},
      {"zero direction in both", line(0, 0, 0, 0), line(0, 0, 0, 0), false},
      {"-2^31 components", line(kMin, kMin, kMin, kMin), line(kMax, kMax, 1, 1), true},
      {"-2^31 against 2^31-1", line(0, 0, kMin, 0), line(kMax, 0, kMax, 0), true},
      {"extremes, off by one", line(kMin, kMin, kMax, kMax), line(kMax, kMax - 1, 1, 1), false},
      {"extreme offsets along a steep line", line(kMin, 0, 1, kMax), line(kMin + 1, kMax, -1, kMin + 1),
       true},
      {"extreme offsets, just off the steep line", line(kMin, 0, 1, kMax), line(kMin + 1, kMax - 1, 1, kMax),
       false},
      {"products beyond 63 bits, on the line", line(kMax, kMax, kMin, kMin), line(kMin, kMin, 1, 1), true},
      {"products beyond 63 bits, off the line", line(kMax, kMax, kMin, kMin), line(kMin, kMin + 1, 1, 1),
       false},
      {"crossing directions of extreme size", line(kMin, kMax, kMax, kMin), line(kMax, kMin, kMin, kMax),
       false},
      {"one unit of 16.16 direction", line(0, 0, 1, 0), line(f(100), 0, f(-32768), 0), true},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(samePartitionLine(c.a, c.b), c.same) << c.what;
    EXPECT_EQ(samePartitionLine(c.b, c.a), c.same) << c.what << " (swapped)";
  }
}

std::string pathAt(const TreeDiff& diff, size_t i) {
  std::string path;
  pathOf(diff, diff.differences.at(i).step, &path);
  return path;
}

TEST(DiffTrees, SameShapeWithOtherNumbersOrderAndDirections) {
  // The root is the line x = 0; its right side holds a horizontal node.
  Tree one = treeOf({line(0, f(5), f(1), 0, leaf(0), leaf(1)),
                     line(0, 0, 0, f(1), node(0), leaf(2))});
  // The same tree stored with the root's direction reversed (children
  // swapped), the inner node last-but-one, other subsector numbers.
  Tree two = treeOf({line(f(3), f(5), f(-2), 0, leaf(8), leaf(9)),
                     line(0, f(9), 0, f(-4), leaf(7), node(0))});
  TreeDiff diff;
  diffTrees(one, two, &diff);
  EXPECT_TRUE(diff.differences.empty());
  EXPECT_EQ(diff.pairsCompared, 2u);
}

TEST(DiffTrees, ShapeAndPartitionDifferencesWithTheirPaths) {
  // Root (canonical: dx > 0) with right = node 1, left = node 2.
  Tree one = treeOf({line(0, f(1), f(1), 0),                       // 0: below the left one
                     line(0, f(-1), f(1), 0),                      // 1
                     line(f(2), 0, 0, f(1), leaf(0), node(0)),     // 2
                     line(0, 0, f(1), 0, node(1), node(2))});      // 3: root
  // The root stored reversed: child[1] is the canonical right side.
  Tree two = treeOf({line(0, f(1), f(1), 1),                       // 0: partition differs
                     line(0, f(-1), f(1), 0),                      // 1
                     line(f(2), 0, 0, f(1), node(1), node(0)),     // 2: right is a node now
                     line(0, 0, f(-1), 0, node(2), node(1))});     // 3: root
  // Tree two's node 1 is also node 2's right child, but below a difference
  // nothing is followed, so it is not met again.
  TreeDiff diff;
  diffTrees(one, two, &diff);
  ASSERT_EQ(diff.differences.size(), 2u);
  EXPECT_EQ(diff.differences[0].kind, DifferenceKind::LeafAgainstNode);
  EXPECT_EQ(pathAt(diff, 0), "LR");
  EXPECT_EQ(diff.differences[0].a, leaf(0));
  EXPECT_EQ(diff.differences[0].b, node(1));
  EXPECT_EQ(diff.differences[1].kind, DifferenceKind::Partition);
  EXPECT_EQ(pathAt(diff, 1), "LL");
  EXPECT_EQ(diff.differences[1].a, node(0));
  EXPECT_EQ(diff.differences[1].b, node(0));
}

TEST(DiffTrees, DifferencesComeDepthFirstRightBeforeLeftWhateverTheirDepth) {
  // Tree one: the root's right side goes two nodes deep, its left side one.
  //   3: root (right 2, left 1); 2: (right 0, left leaf); 0, 1: leaves only.
  Tree one = treeOf({line(0, f(-2), f(1), 0),                    // 0: at RR
                     line(0, f(2), f(1), 0),                     // 1: at L
                     line(0, f(-1), f(1), 0, node(0), leaf(2)),  // 2: at R
                     line(0, 0, f(1), 0, node(2), node(1))});
  // Tree two differs at L (partition), at RR (a leaf) and at RL (a node).
  Tree two = treeOf({line(0, f(3), f(1), 0),
                     line(0, f(5), f(1), 0),
                     line(0, f(-1), f(1), 0, leaf(0), node(0)),
                     line(0, 0, f(1), 0, node(2), node(1))});
  TreeDiff diff;
  diffTrees(one, two, &diff);
  ASSERT_EQ(diff.differences.size(), 3u);
  EXPECT_EQ(pathAt(diff, 0), "RR");
  EXPECT_EQ(diff.differences[0].kind, DifferenceKind::NodeAgainstLeaf);
  EXPECT_EQ(pathAt(diff, 1), "RL");
  EXPECT_EQ(diff.differences[1].kind, DifferenceKind::LeafAgainstNode);
  EXPECT_EQ(pathAt(diff, 2), "L");
  EXPECT_EQ(diff.differences[2].kind, DifferenceKind::Partition);
}

// The walk as defined, by recursion: what diffTrees must find on trees small
// enough for it, in the same order.
void referenceWalk(const Tree& one, const Tree& two, Child a, Child b, const std::string& path,
                   std::vector<std::pair<std::string, DifferenceKind>>* found) {
  if (a.isSubsector && b.isSubsector) return;
  if (a.isSubsector) return found->push_back({path, DifferenceKind::LeafAgainstNode});
  if (b.isSubsector) return found->push_back({path, DifferenceKind::NodeAgainstLeaf});
  const TreeNode& x = one.nodes[a.index];
  const TreeNode& y = two.nodes[b.index];
  if (!samePartitionLine(x, y)) return found->push_back({path, DifferenceKind::Partition});
  const int right1 = isCanonicalDirection(x.dx, x.dy) ? 0 : 1;
  const int right2 = isCanonicalDirection(y.dx, y.dy) ? 0 : 1;
  referenceWalk(one, two, x.child[right1], y.child[right2], path + "R", found);
  referenceWalk(one, two, x.child[1 - right1], y.child[1 - right2], path + "L", found);
}

// Random trees stored children first against copies stored in a shuffled
// order, with some partitions moved and some subtrees cut to a leaf.
TEST(DiffTrees, RandomTreesMatchTheRecursiveWalk) {
  uint64_t state = 12345;
  auto below = [&state](uint32_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % n);
  };
  for (int round = 0; round < 300; ++round) {
    // Tree one: a random shape, built children first.
    std::vector<TreeNode> nodes;
    uint32_t leaves = 0;
    auto grow = [&](auto& self, int depth) -> Child {
      if (depth == 0 || below(4) == 0) return leaf(leaves++);
      const Child right = self(self, depth - 1), left = self(self, depth - 1);
      nodes.push_back(line(0, f(static_cast<int32_t>(below(8))), f(1), f(static_cast<int32_t>(below(3))),
                           right, left));
      return node(static_cast<uint32_t>(nodes.size() - 1));
    };
    if (grow(grow, 1 + static_cast<int>(below(9))).isSubsector) continue;
    Tree one = treeOf(nodes);
    // Tree two: the same nodes at shuffled places (the root stays last),
    // some reversed, some moved off their line, some cut to a leaf.
    const uint32_t count = static_cast<uint32_t>(nodes.size());
    std::vector<uint32_t> place(count);
    for (uint32_t i = 0; i < count; ++i) place[i] = i;
    for (uint32_t i = count - 1; i > 1; --i) std::swap(place[i - 1], place[below(i)]);
    std::vector<TreeNode> moved(count);
    for (uint32_t i = 0; i < count; ++i) {
      TreeNode copy = nodes[i];
      for (Child& child : copy.child) {
        if (!child.isSubsector) child = below(12) == 0 ? leaf(0) : node(place[child.index]);
      }
      if (below(2) == 0) {
        copy.dx = -copy.dx;
        copy.dy = -copy.dy;
        std::swap(copy.child[0], copy.child[1]);
      }
      if (below(10) == 0) copy.y += 1;
      if (below(15) == 0) copy.child[below(2)] = node(place[0]);  // a subtree met twice, maybe
      moved[place[i]] = copy;
    }
    Tree two = treeOf(moved);
    std::vector<std::pair<std::string, DifferenceKind>> expected;
    TreeDiff diff;
    diffTrees(one, two, &diff);
    bool metTwice = false;
    for (const Difference& d : diff.differences) metTwice |= d.kind == DifferenceKind::ReachedTwice;
    if (metTwice) continue;  // the recursion has no flags; that order has its own tests
    referenceWalk(one, two, rootOf(one), rootOf(two), "", &expected);
    ASSERT_EQ(diff.differences.size(), expected.size()) << round;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(pathAt(diff, i), expected[i].first) << round << " " << i;
      EXPECT_EQ(diff.differences[i].kind, expected[i].second) << round << " " << i;
    }
  }
}

TEST(DiffTrees, RootDifferencesHaveAnEmptyPath) {
  Tree node1 = treeOf({line(0, 0, f(1), 0)});
  Tree leaf1;  // no nodes: the root is subsector 0
  Tree node2 = treeOf({line(0, 1, f(1), 0)});
  struct Case {
    const Tree* a;
    const Tree* b;
    size_t count;
    DifferenceKind kind;
  } cases[] = {{&node1, &leaf1, 1, DifferenceKind::NodeAgainstLeaf},
               {&leaf1, &node1, 1, DifferenceKind::LeafAgainstNode},
               {&node1, &node2, 1, DifferenceKind::Partition},
               {&leaf1, &leaf1, 0, DifferenceKind::Partition}};
  for (const Case& c : cases) {
    TreeDiff diff;
    diffTrees(*c.a, *c.b, &diff);
    ASSERT_EQ(diff.differences.size(), c.count);
    if (c.count == 0) continue;
    EXPECT_EQ(diff.differences[0].kind, c.kind);
    EXPECT_EQ(pathAt(diff, 0), "");
  }
}

TEST(DiffTrees, CyclesAndSharedSubtreesAreOneDifferenceWhereTheWalkCameBack) {
  // A cycle in tree one only: node 0's left child is the root again.
  Tree cycle = treeOf({line(0, f(1), f(1), 0, leaf(0), node(1)), line(0, 0, f(1), 0, node(0), leaf(1))});
  Tree plain = treeOf({line(0, f(1), f(1), 0, leaf(0), node(1)),
                       line(0, f(2), f(1), 0),
                       line(0, 0, f(1), 0, node(0), leaf(1))});
  TreeDiff diff;
  diffTrees(cycle, plain, &diff);
  ASSERT_EQ(diff.differences.size(), 1u);
  EXPECT_EQ(diff.differences[0].kind, DifferenceKind::ReachedTwice);
  EXPECT_EQ(pathAt(diff, 0), "RL");

  // A subtree shared by both children in both trees.
  Tree shared = treeOf({line(f(1), 0, 0, f(1)), line(0, 0, f(1), 0, node(0), node(0))});
  diffTrees(shared, shared, &diff);
  ASSERT_EQ(diff.differences.size(), 1u);
  EXPECT_EQ(diff.differences[0].kind, DifferenceKind::ReachedTwice);
  EXPECT_EQ(pathAt(diff, 0), "L");

  // Every node pointing at every other: the walk still ends, bounded by the
  // node count.
  std::vector<TreeNode> dense;
  for (uint32_t i = 0; i < 1000; ++i) dense.push_back(line(0, 0, f(1), 0, node((i + 1) % 1000), node(999)));
  Tree knot = treeOf(dense);
  diffTrees(knot, knot, &diff);
  EXPECT_EQ(diff.pairsCompared, 1000u);
  EXPECT_LE(diff.steps.size(), 2001u);
}

TEST(DiffTrees, IndicesOutOfRangeAreNeverFollowed) {
  Tree bad = treeOf({line(0, 0, f(1), 0, node(7), leaf(0))});
  Tree good = treeOf({line(0, f(1), f(1), 0), line(0, 0, f(1), 0, node(0), leaf(0))});
  TreeDiff diff;
  diffTrees(bad, good, &diff);
  ASSERT_EQ(diff.differences.size(), 1u);
  EXPECT_EQ(diff.differences[0].kind, DifferenceKind::BadIndex);
  EXPECT_EQ(diff.differences[0].a, node(7));
  EXPECT_EQ(nodeAt(bad, node(7)), nullptr);
  EXPECT_EQ(nodeAt(bad, leaf(0)), nullptr);
  EXPECT_EQ(nodeAt(bad, node(0)), &bad.nodes[0]);
}

TEST(DiffTrees, DeepTreeWalksWithoutRecursionAndRebuildsLongPaths) {
  // A spine 32,767 nodes deep whose innermost node differs.
  const uint32_t depth = 32767;
  std::vector<TreeNode> one, two;
  for (uint32_t i = 0; i < depth; ++i) {
    Child next = i == 0 ? leaf(0) : node(i - 1);
    one.push_back(line(0, f(static_cast<int32_t>(i)), f(1), 0, next, leaf(1)));
    // Tree two stores every direction reversed: its right side is child[1].
    two.push_back(line(0, f(static_cast<int32_t>(i)), f(-1), 0, leaf(1), next));
  }
  two[0].y += 1;
  Tree a = treeOf(one), b = treeOf(two);
  TreeDiff diff;
  diffTrees(a, b, &diff);
  ASSERT_EQ(diff.differences.size(), 1u);
  std::string path;
  pathOf(diff, diff.differences[0].step, &path);
  EXPECT_EQ(path, std::string(depth - 1, 'R'));
}

TEST(PathOf, ForeignStepsGiveAnEmptyPath) {
  TreeDiff diff;
  diff.steps = {{kNoStep, 0}, {0, 'R'}, {3, 'L'}, {1, 'L'}};
  std::string path = "x";
  pathOf(diff, 3, &path);
  EXPECT_EQ(path, "RL");
  pathOf(diff, 2, &path);  // parent after the step
  EXPECT_EQ(path, "");
  pathOf(diff, 99, &path);
  EXPECT_EQ(path, "");
}

}  // namespace
}  // namespace varnek::tree
