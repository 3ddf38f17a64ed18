/*
 * Checks the divisor and the canonical form of partition lines on small tables of worked values.
 * Nodes get distinct children and boxes, so an exchange of the two sides shows up in the results.
 * The last tests cover counts below one, several nodes in one call and a second pass over
 * normalized nodes.
 */
#include "compare/normalize.h"

#include <gtest/gtest.h>

#include "testing/wad_builder.h"

namespace varnek {
namespace {

TEST(Gcd, BinaryAlgorithmResults) {
  struct Case {
    int32_t a, b, expected;
  };
  // A zero argument gives 1, not the other number, so dividing by the result is always possible.
  // The magnitude of -32768 is 32768, which needs more than 16 bits.
  const Case cases[] = {{6, 4, 2},       {-6, 4, 2},          {48, 36, 12}, {1000, -750, 250},
                        {-32768, -32768, 32768}, {0, 5, 1},   {5, 0, 1},    {0, 0, 1},
                        {7, 13, 1},      {-32768, 1, 1},      {32767, 32767, 32767}};
  for (const Case& c : cases) EXPECT_EQ(gcd(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

Node withBoxes(int16_t dx, int16_t dy) {
  Node node = testing::makeNode(5, 9, dx, dy, 11, 22);
  for (int i = 0; i < 8; ++i) {
    node.bbox[0][i] = 1;
    node.bbox[1][i] = 2;
  }
  return node;
}

TEST(NormalizePartitions, WorkedExamples) {
  struct Case {
    int16_t dx, dy, resultDx, resultDy;
    bool swapped;
  };
  // For (-12, -8) the divisor 4 gives (-3, -2), and the negative dx then reverses it to (3, 2)
  // with the sides exchanged. In (-32768, 1) the negated dx wraps back to -32768 while dy becomes
  // -1, and the sides are still exchanged.
  const Case cases[] = {
      {6, 4, 3, 2, false},       {-12, -8, 3, 2, true},   {-6, 4, 3, -2, true},
      {6, -4, 3, -2, false},     {100, -75, 4, -3, false}, {0, 128, 0, 1, false},
      {0, -64, 0, 1, true},      {7, 0, 1, 0, false},     {-5, 0, 1, 0, true},
      {-1, -1, 1, 1, true},      {-32768, -32768, 1, 1, true}, {0, 0, 0, 0, false},
      {-32768, 1, -32768, -1, true}, {-3, -32768, 3, -32768, true}, {0, 32767, 0, 1, false},
      {-32768, 0, 1, 0, true},
  };
  for (const Case& c : cases) {
    Node node = withBoxes(c.dx, c.dy);
    normalizePartitions(1, &node);
    EXPECT_EQ(node.dx, c.resultDx) << c.dx << ", " << c.dy;
    EXPECT_EQ(node.dy, c.resultDy) << c.dx << ", " << c.dy;
    EXPECT_EQ(node.child[0], c.swapped ? 22 : 11) << c.dx << ", " << c.dy;
    EXPECT_EQ(node.child[1], c.swapped ? 11 : 22) << c.dx << ", " << c.dy;
    EXPECT_EQ(node.bbox[0][3], c.swapped ? 2 : 1) << c.dx << ", " << c.dy;
    EXPECT_EQ(node.x, 5);
    EXPECT_EQ(node.y, 9);
  }
}

TEST(NormalizePartitions, ChangesNothingForACountBelowOne) {
  // This direction would be reversed if the node were touched.
  Node node = withBoxes(-6, 4);
  normalizePartitions(0, &node);
  normalizePartitions(-3, &node);
  EXPECT_EQ(node.dx, -6);
  EXPECT_EQ(node.child[0], 11);
}

TEST(NormalizePartitions, EachNodeOfTheArrayOnceAndIdempotent) {
  std::vector<Node> nodes = {withBoxes(-12, -8), withBoxes(0, -64), withBoxes(100, -75)};
  normalizePartitions(3, nodes.data());
  // A second pass must not exchange the children of the first two nodes back.
  std::vector<Node> again = nodes;
  normalizePartitions(3, again.data());
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(again[i].dx, nodes[i].dx);
    EXPECT_EQ(again[i].dy, nodes[i].dy);
    EXPECT_EQ(again[i].child[0], nodes[i].child[0]);
  }
  // Fixed values, since two passes that changed nothing would also agree.
  EXPECT_EQ(nodes[0].dx, 3);
  EXPECT_EQ(nodes[1].dy, 1);
  EXPECT_EQ(nodes[2].dx, 4);
}

}  // namespace
}  // namespace varnek
