// varnek's classic walk (compare/tree_compare.h) as it reports: the
// partition test, the walk and its near misses, through their texts.
#include "compare/tree_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "render/classic_report.h"
#include "testing/capture.h"
#include "testing/reference_walk.h"
#include "testing/wad_builder.h"

namespace varnek {
namespace {

using testing::CapturedOutput;
using testing::leaf;
using testing::makeNode;

// The partition test as varnek shows it: whether the lines are one, and the
// near-miss line it reports.
bool testAndRender(const Node& first, const Node& second, std::string* written) {
  const PartitionTest test = samePartition(first, second);
  CapturedOutput captured;
  if (test.nearMiss.found) renderClassicNearMiss(test.nearMiss, captured.output);
  *written = captured.sync().out;
  // A near miss is reported only for lines that are two.
  EXPECT_FALSE(test.same && test.nearMiss.found);
  return test.same;
}

TEST(SamePartition, WorkedExamples) {
  struct Case {
    int16_t dx, dy, x1, y1, x2, y2;
    bool same;
    const char* written;
  };
  const Case cases[] = {
      {3, 2, 10, 20, 16, 24, true, ""},
      {3, 2, 0, 0, 9, 6, true, ""},
      {7, 143, 0, 0, 5, 102, true, ""},
      {1000, 1, 0, 0, 1, 0, false, "tx = 0.001  ty = 0\n"},
      {8, 125, 0, 0, 5, 78, false, "tx = 0.625  ty = 0.624\n"},
      {3, 2, 0, 0, 2, 1, false, "tx = 0.666667  ty = 0.5\n"},
      {3, 2, 0, 0, 10, 0, false, ""},
      {0, 1, 64, 0, 64, 256, true, ""},
      {0, 1, 64, 0, 32, 0, false, ""},
      {1, 0, 5, 7, -300, 7, true, ""},
      {1, 0, 5, 7, 5, 8, false, ""},
  };
  std::string written;
  for (const Case& c : cases) {
    Node a = makeNode(c.x1, c.y1, c.dx, c.dy, 0, 0);
    Node b = makeNode(c.x2, c.y2, c.dx, c.dy, 0, 0);
    EXPECT_EQ(testAndRender(a, b, &written), c.same) << c.dx << "," << c.dy;
    EXPECT_EQ(written, c.written) << c.dx << "," << c.dy;
  }
  EXPECT_FALSE(testAndRender(makeNode(0, 0, 3, 2, 0, 0), makeNode(0, 0, 2, 3, 0, 0), &written));
  EXPECT_EQ(written, "");
}

// Nodes are taken as stored and compared in canonical form.  Reversing
// keeps a component of -32768, so (-199, -32768) and (199, -32768) share
// a canonical direction without being parallel, and (-32768, 1) measures
// its points along (-32768, -1).
TEST(SamePartition, StoredDirectionsThatKeepMinus32768) {
  struct Case {
    Node first, second;
    bool same;
    const char* written;
  };
  const Case cases[] = {
      {makeNode(5, 5, 199, -32768, 0, 0), makeNode(5, 5, -199, -32768, 0, 0), true, ""},
      {makeNode(5, 5, 199, -32768, 0, 0), makeNode(5, 5, 199, 32767, 0, 0), false, ""},
      {makeNode(0, 0, -32768, 1, 0, 0), makeNode(0, 0, -32768, 1, 0, 0), true, ""},
      // (1, 1) off the line: tx = 1/-32768, ty = 1/-1, a near miss.
      {makeNode(0, 0, -32768, 1, 0, 0), makeNode(1, 1, -32768, 1, 0, 0), false,
       "tx = -3.05176e-05  ty = -1\n"},
      {makeNode(0, 0, -32768, 1, 0, 0), makeNode(0, 0, 32767, 1, 0, 0), false, ""},
      {makeNode(3, 0, 0, -32768, 0, 0), makeNode(3, 9, 0, 7, 0, 0), true, ""},
  };
  std::string written;
  for (const Case& c : cases) {
    EXPECT_EQ(testAndRender(c.first, c.second, &written), c.same)
        << c.first.dx << "," << c.first.dy << " " << c.second.dx << "," << c.second.dy;
    EXPECT_EQ(written, c.written);
  }
}

// The walk takes the nodes as stored.
int32_t compareTrees(const std::vector<Node>& first, const std::vector<Node>& second,
                     CapturedOutput& captured) {
  int32_t result = compareSubtrees(first, second, static_cast<int32_t>(first.size()) - 1,
                                   static_cast<int32_t>(second.size()) - 1, captured.output);
  captured.sync();
  return result;
}

TEST(CompareSubtrees, WorkedExample) {
  std::vector<Node> first = {
      makeNode(0, 0, 0, 1, leaf(0), leaf(1)),
      makeNode(64, 64, 1, 0, leaf(2), leaf(3)),
      makeNode(0, 64, 1, 0, 0, 1),
  };
  std::vector<Node> second = {
      makeNode(32, 0, 0, 1, leaf(0), leaf(1)),
      makeNode(64, 100, 1, 0, leaf(3), leaf(4)),
      makeNode(64, 64, 1, 0, leaf(2), 1),
      makeNode(0, 64, 1, 0, 0, 2),
  };
  CapturedOutput captured;
  EXPECT_EQ(compareTrees(first, second, captured), 2);
  EXPECT_EQ(captured.out,
            "\nR:"
            "\n    0 - (    0,    0) (    0,    1) L: S     1 R: S     0"
            "\n    0 - (   32,    0) (    0,    1) L: S     1 R: S     0"
            "\nLL: Leaf != Node");
}

TEST(CompareSubtrees, SameTreeStoredDifferentlyMatches) {
  std::vector<Node> first = {
      makeNode(0, 0, 0, 64, leaf(0), leaf(1)),
      makeNode(128, 64, 64, 0, leaf(2), leaf(3)),
      makeNode(64, 0, 0, 128, 1, 0),
  };
  // Other order, other lengths and orientations, other leaves and boxes.
  std::vector<Node> second = {
      makeNode(256, 64, -32, 0, leaf(9), leaf(8)),
      makeNode(0, 512, 0, -8, leaf(7), leaf(6)),
      makeNode(64, 32, 0, 16, 0, 1),
  };
  second[0].bbox[1][2] = 99;
  CapturedOutput captured;
  EXPECT_EQ(compareTrees(first, second, captured), 0);
  EXPECT_EQ(captured.out, "");
}

TEST(CompareSubtrees, DifferingRoots) {
  CapturedOutput captured;
  std::vector<Node> first = {makeNode(0, 0, 1, 0, leaf(0), leaf(1)), makeNode(0, 0, 0, 1, leaf(0), 0)};
  std::vector<Node> second = {makeNode(0, 0, 1, 0, leaf(0), leaf(1)), makeNode(8, 0, 0, 1, leaf(0), 0)};
  EXPECT_EQ(compareTrees(first, second, captured), 1);
  EXPECT_EQ(captured.out,
            "\n:"
            "\n    1 - (    0,    0) (    0,    1) L: N     0 R: S     0"
            "\n    1 - (    8,    0) (    0,    1) L: N     0 R: S     0");
}

TEST(CompareSubtrees, NodeAgainstLeafAtTheRoot) {
  CapturedOutput captured;
  std::vector<Node> nodes(2, makeNode(0, 0, 1, 0, leaf(0), leaf(1)));
  EXPECT_EQ(compareSubtrees(nodes, nodes, 1, 0x8000, captured.output), 1);
  EXPECT_EQ(captured.sync().out, "\n: Leaf != Node");
}

TEST(CompareSubtrees, MoreThan32768NodesMakeTheRootALeaf) {
  std::vector<Node> big(32770, makeNode(0, 0, 1, 0, leaf(0), leaf(1)));
  std::vector<Node> small(3, makeNode(0, 0, 1, 0, leaf(0), leaf(1)));
  CapturedOutput captured;
  // 32769 has bit 15 set: a subsector reference.
  EXPECT_EQ(compareSubtrees(big, big, 32769, 32769, captured.output), 0);
  EXPECT_EQ(compareSubtrees(big, small, 32769, 2, captured.output), 1);
  EXPECT_EQ(captured.sync().out, "\n: Leaf != Node");
}

TEST(CompareSubtrees, CyclesEndAndAreReported) {
  // Node 1 (root) -> node 0 -> node 1 again, on the left side.
  std::vector<Node> cyclic = {makeNode(0, 0, 1, 0, leaf(0), 1), makeNode(0, 0, 0, 1, leaf(1), 0)};
  CapturedOutput captured;
  EXPECT_EQ(compareTrees(cyclic, cyclic, captured), 1);
  EXPECT_EQ(captured.out, "\nLL: Node reached twice");
}

TEST(CompareSubtrees, SharedSubtreesAreComparedOnce) {
  // Each node's two children are the same node, 2000 deep: a walk that
  // revisits shared subtrees would take 2^2000 steps.
  const int depth = 2000;
  std::vector<Node> chain;
  chain.push_back(makeNode(0, 0, 1, 0, leaf(0), leaf(1)));
  for (int i = 1; i < depth; ++i) {
    chain.push_back(makeNode(0, static_cast<int16_t>(i), 1, 0, static_cast<uint16_t>(i - 1),
                             static_cast<uint16_t>(i - 1)));
  }
  CapturedOutput captured;
  // Down the 'R' side every node is new; every 'L' turn meets a node seen,
  // the deepest turn first.
  EXPECT_EQ(compareTrees(chain, chain, captured), depth - 1);
  const std::string piece = "L: Node reached twice";
  const std::string first = "\n" + std::string(depth - 2, 'R') + piece;
  EXPECT_EQ(captured.out.substr(0, first.size()), first);
  EXPECT_EQ(captured.out.substr(captured.out.size() - piece.size() - 1), "\n" + piece);
  size_t pieces = 0;
  for (size_t at = captured.out.find(piece); at != std::string::npos;
       at = captured.out.find(piece, at + 1)) {
    ++pieces;
  }
  EXPECT_EQ(pieces, static_cast<size_t>(depth - 1));
}

TEST(CompareSubtrees, PrintsNodesInCanonicalForm) {
  // Stored reversed and four times too long: printed shortened, with the
  // children exchanged.
  std::vector<Node> first = {makeNode(0, 0, 1, 0, leaf(0), leaf(1)),
                             makeNode(5, 6, -8, -12, leaf(2), 0)};
  std::vector<Node> second = {makeNode(0, 0, 1, 0, leaf(0), leaf(1)),
                              makeNode(7, 6, -32768, 1, leaf(3), 0)};
  CapturedOutput captured;
  EXPECT_EQ(compareTrees(first, second, captured), 1);
  EXPECT_EQ(captured.out,
            "\n:"
            "\n    1 - (    5,    6) (    2,    3) L: S     2 R: N     0"
            "\n    1 - (    7,    6) (-32768,   -1) L: S     3 R: N     0");
}

// The walk's records, kept with copies of their paths, which the walk only
// lends for the call.
struct Collected {
  std::vector<ClassicDifference> records;
  std::vector<std::string> paths;
};

void collect(void* context, const ClassicDifference& difference) {
  auto* collected = static_cast<Collected*>(context);
  collected->records.push_back(difference);
  collected->paths.emplace_back(difference.path);
}

TEST(CompareSubtrees, NodeIndicesPastTheArrayAreNeverFollowed) {
  // Validation keeps such trees from the walk; should one reach it, both
  // walks stop at the reference instead of reading past the array.
  const std::vector<Node> broken = {makeNode(0, 0, 1, 0, leaf(0), leaf(1)),
                                    makeNode(0, 0, 0, 1, 0, 0x7FFF)};
  for (bool depthFirst : {false, true}) {
    Collected collected;
    const int32_t found =
        depthFirst ? walkClassicDifferencesDepthFirst(broken, broken, 1, 1, {&collected, &collect})
                   : walkClassicDifferences(broken, broken, 1, 1, {&collected, &collect});
    EXPECT_EQ(found, 1) << depthFirst;
    ASSERT_EQ(collected.records.size(), 1u) << depthFirst;
    EXPECT_EQ(collected.records[0].kind, ClassicDifferenceKind::ReachedTwice) << depthFirst;
    EXPECT_EQ(collected.records[0].reference1, 0x7FFF) << depthFirst;
    EXPECT_EQ(collected.paths, (std::vector<std::string>{"L"})) << depthFirst;
  }
}

// Each kind of record once, in the walk's order: a near miss between
// partitions stored differently, a node reached again through a child
// reference to itself, a leaf against a node.
TEST(WalkClassicDifferences, YieldsRecordsInTheWalksOrder) {
  const std::vector<Node> first = {
      makeNode(0, 0, 1000, 1, leaf(0), leaf(1)),
      makeNode(5, 5, 0, 1, 1, leaf(3)),
      makeNode(0, 64, 1, 0, 0, 1),
  };
  const std::vector<Node> second = {
      // Reversed and twice as long; its point one unit off the first line.
      makeNode(1, 0, -2000, -2, leaf(1), leaf(0)),
      // Reversed: its canonical children are 1 and 0.
      makeNode(5, 9, 0, -2, 0, 1),
      makeNode(0, 64, 1, 0, 0, 1),
  };
  Collected collected;
  EXPECT_EQ(walkClassicDifferences(first, second, 2, 2, {&collected, &collect}), 3);
  ASSERT_EQ(collected.records.size(), 3u);
  EXPECT_EQ(collected.paths, (std::vector<std::string>{"R", "LR", "LL"}));

  const ClassicDifference& partition = collected.records[0];
  EXPECT_EQ(partition.kind, ClassicDifferenceKind::Partition);
  EXPECT_EQ(partition.reference1, 0);
  EXPECT_EQ(partition.reference2, 0);
  const Node* nodes[] = {&partition.node1, &partition.node2};
  const int16_t pointX[] = {0, 1};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(nodes[i]->x, pointX[i]);
    EXPECT_EQ(nodes[i]->y, 0);
    EXPECT_EQ(nodes[i]->dx, 1000);
    EXPECT_EQ(nodes[i]->dy, 1);
    EXPECT_EQ(nodes[i]->child[0], leaf(0));
    EXPECT_EQ(nodes[i]->child[1], leaf(1));
  }
  EXPECT_TRUE(partition.nearMiss.found);
  EXPECT_EQ(partition.nearMiss.tx, 1.0 / 1000);
  EXPECT_EQ(partition.nearMiss.ty, 0.0);

  EXPECT_EQ(collected.records[1].kind, ClassicDifferenceKind::ReachedTwice);
  EXPECT_EQ(collected.records[1].reference1, 1);
  EXPECT_EQ(collected.records[1].reference2, 1);
  EXPECT_EQ(collected.records[2].kind, ClassicDifferenceKind::LeafAgainstNode);
  EXPECT_EQ(collected.records[2].reference1, int32_t{leaf(3)});
  EXPECT_EQ(collected.records[2].reference2, 0);
  for (size_t i = 1; i < 3; ++i) EXPECT_FALSE(collected.records[i].nearMiss.found);
}

// A near miss belongs to its pair only: the next differing pair, whose
// lines are plainly two, carries none.
TEST(WalkClassicDifferences, NearMissStaysWithItsPair) {
  const std::vector<Node> first = {
      makeNode(0, 0, 1000, 1, leaf(0), leaf(1)),
      makeNode(0, 0, 1, 0, leaf(0), leaf(1)),
      makeNode(0, 64, 1, 0, 0, 1),
  };
  std::vector<Node> second = first;
  second[0].x = 1;
  second[1].y = 7;
  Collected collected;
  EXPECT_EQ(walkClassicDifferences(first, second, 2, 2, {&collected, &collect}), 2);
  ASSERT_EQ(collected.records.size(), 2u);
  EXPECT_EQ(collected.paths, (std::vector<std::string>{"R", "L"}));
  EXPECT_TRUE(collected.records[0].nearMiss.found);
  EXPECT_EQ(collected.records[1].kind, ClassicDifferenceKind::Partition);
  EXPECT_FALSE(collected.records[1].nearMiss.found);
}

// Directions that shorten, reverse, lie on an axis or hold -32768, so that
// every branch of the canonical form is met.
int16_t randomDirectionComponent(std::mt19937& random) {
  static const int16_t special[] = {0, 1, -1, 2, -2, 3, 64, -64, 1000, -32768, 32767, -32767, 16384};
  if (random() % 3 == 0) return special[random() % (sizeof special / sizeof special[0])];
  return static_cast<int16_t>(static_cast<int32_t>(random() % 401) - 200);
}

// A random tree whose node i has earlier nodes not yet taken as children,
// with now and then a reference to any node (cycles and shared subtrees),
// and a twin stored in another order: the same lines stored as another
// builder might, or now and then a point moved a little or far off its
// line, another direction, a leaf for a node or a node for a leaf.
void randomTwinTrees(std::mt19937& random, std::vector<Node>* first, std::vector<Node>* second) {
  const size_t count = 2 + random() % 40;
  first->clear();
  second->clear();
  std::vector<uint16_t> untaken;
  for (size_t i = 0; i < count; ++i) {
    auto child = [&]() -> uint16_t {
      if (untaken.empty() || random() % 4 == 0) return leaf(static_cast<uint16_t>(random() % 8));
      if (random() % 25 == 0) return static_cast<uint16_t>(random() % count);
      const size_t at = random() % untaken.size();
      const uint16_t taken = untaken[at];
      untaken[at] = untaken.back();
      untaken.pop_back();
      return taken;
    };
    // One call a statement: the order of arguments is the compiler's.
    const auto x = static_cast<int16_t>(static_cast<int32_t>(random() % 2001) - 1000);
    const auto y = static_cast<int16_t>(static_cast<int32_t>(random() % 2001) - 1000);
    const int16_t dx = randomDirectionComponent(random);
    const int16_t dy = randomDirectionComponent(random);
    const uint16_t right = child();
    const uint16_t left = child();
    untaken.push_back(static_cast<uint16_t>(i));
    Node node = makeNode(x, y, dx, dy, right, left);
    if (node.dx == 0 && node.dy == 0) node.dy = 5;
    Node twin = node;
    const int32_t scale = 1 + static_cast<int32_t>(random() % 3);
    if (int32_t{node.dx} * scale == static_cast<int16_t>(node.dx * scale) &&
        int32_t{node.dy} * scale == static_cast<int16_t>(node.dy * scale)) {
      twin.dx = static_cast<int16_t>(node.dx * scale);
      twin.dy = static_cast<int16_t>(node.dy * scale);
    }
    if (random() % 2 == 0) {
      // Reversed in 16 bits, as normalizing reverses: -32768 stays.
      twin.dx = static_cast<int16_t>(-twin.dx);
      twin.dy = static_cast<int16_t>(-twin.dy);
      std::swap(twin.child[0], twin.child[1]);
    }
    const int32_t along = static_cast<int32_t>(random() % 5) - 2;
    const int32_t movedX = node.x + along * node.dx, movedY = node.y + along * node.dy;
    if (movedX == static_cast<int16_t>(movedX) && movedY == static_cast<int16_t>(movedY)) {
      twin.x = static_cast<int16_t>(movedX);
      twin.y = static_cast<int16_t>(movedY);
    }
    switch (random() % 14) {
      case 0: twin.x = static_cast<int16_t>(twin.x + 1); break;
      case 1: twin.y = static_cast<int16_t>(twin.y - 3); break;
      case 2: twin.dx = randomDirectionComponent(random); break;
      case 3: twin.child[random() % 2] = leaf(1); break;
      case 4: node.child[random() % 2] = leaf(2); break;
      default: break;
    }
    if (twin.dx == 0 && twin.dy == 0) twin.dx = 1;
    first->push_back(node);
    second->push_back(twin);
  }
  // The twin's nodes at other places, but for the root, which stays last.
  std::vector<uint16_t> place(count);
  for (size_t i = 0; i < count; ++i) place[i] = static_cast<uint16_t>(i);
  std::shuffle(place.begin(), place.end() - 1, random);
  std::vector<Node> moved(count);
  for (size_t i = 0; i < count; ++i) {
    Node node = (*second)[i];
    for (uint16_t& c : node.child) {
      if ((c & kSubSectorBit) == 0) c = place[c];
    }
    moved[place[i]] = node;
  }
  *second = std::move(moved);
}

// The walk on stored nodes against the plain algorithm on normalized
// copies: the same result and the same report, byte for byte.
TEST(CompareSubtrees, SameReportAsTheWalkOverNormalizedArrays) {
  std::mt19937 random(20261222);
  std::vector<Node> first, second;
  int32_t differences = 0, matches = 0, nearMisses = 0;
  for (int round = 0; round < 20000; ++round) {
    randomTwinTrees(random, &first, &second);
    const int32_t root1 = static_cast<int32_t>(first.size()) - 1;
    const int32_t root2 = static_cast<int32_t>(second.size()) - 1;
    CapturedOutput fast, reference;
    const int32_t result = compareSubtrees(first, second, root1, root2, fast.output);
    EXPECT_EQ(result, testing::referenceCompare(first, second, root1, root2, reference.output));
    EXPECT_EQ(fast.sync().out, reference.sync().out) << "round " << round;
    if (HasFailure()) break;
    differences += result;
    nearMisses += fast.out.find("tx = ") != std::string::npos;
    matches += result == 0;
  }
  // Neither all matches nor all differences, and near misses among them.
  EXPECT_GT(differences, 5000);
  EXPECT_GT(matches, 1000);
  EXPECT_GT(nearMisses, 500);
}

bool sameRecord(const ClassicDifference& x, const ClassicDifference& y) {
  auto sameNode = [](const Node& p, const Node& q) {
    return p.x == q.x && p.y == q.y && p.dx == q.dx && p.dy == q.dy &&
           p.child[0] == q.child[0] && p.child[1] == q.child[1] &&
           std::memcmp(p.bbox, q.bbox, sizeof p.bbox) == 0;
  };
  return x.kind == y.kind && x.reference1 == y.reference1 && x.reference2 == y.reference2 &&
         sameNode(x.node1, y.node1) && sameNode(x.node2, y.node2) &&
         x.nearMiss.found == y.nearMiss.found && x.nearMiss.tx == y.nearMiss.tx &&
         x.nearMiss.ty == y.nearMiss.ty;
}

// The breadth-first walk hands on the depth-first walk's records, one for
// one and in its order, whether it sorts them or falls back on it.
TEST(WalkClassicDifferences, SameRecordsAsTheDepthFirstWalk) {
  std::mt19937 random(5501);
  std::vector<Node> first, second;
  int32_t outOfLevelOrder = 0, reachedTwice = 0, nearMisses = 0, leaves = 0;
  for (int round = 0; round < 20000; ++round) {
    randomTwinTrees(random, &first, &second);
    const int32_t root1 = static_cast<int32_t>(first.size()) - 1;
    const int32_t root2 = static_cast<int32_t>(second.size()) - 1;
    Collected walked, depthFirst;
    const int32_t result = walkClassicDifferences(first, second, root1, root2, {&walked, &collect});
    EXPECT_EQ(result, walkClassicDifferencesDepthFirst(first, second, root1, root2,
                                                       {&depthFirst, &collect}));
    ASSERT_EQ(walked.records.size(), depthFirst.records.size()) << "round " << round;
    EXPECT_EQ(walked.paths, depthFirst.paths) << "round " << round;
    for (size_t i = 0; i < walked.records.size(); ++i) {
      EXPECT_TRUE(sameRecord(walked.records[i], depthFirst.records[i]))
          << "round " << round << ", record " << i;
    }
    if (HasFailure()) break;
    // A shorter path after a longer one: breadth first they came the
    // other way round.
    for (size_t i = 1; i < depthFirst.paths.size(); ++i) {
      if (depthFirst.paths[i].size() < depthFirst.paths[i - 1].size()) {
        ++outOfLevelOrder;
        break;
      }
    }
    for (const ClassicDifference& record : depthFirst.records) {
      reachedTwice += record.kind == ClassicDifferenceKind::ReachedTwice;
      leaves += record.kind == ClassicDifferenceKind::LeafAgainstNode;
      nearMisses += record.nearMiss.found;
    }
  }
  // Each kind met often, and many rounds whose order the sort decides.
  EXPECT_GT(outOfLevelOrder, 500);
  EXPECT_GT(reachedTwice, 300);
  EXPECT_GT(leaves, 2500);
  EXPECT_GT(nearMisses, 3000);
}

}  // namespace
}  // namespace varnek
