#include "compare/tree_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "compare/normalize.h"
#include "compare/tree_walk.h"

namespace varnek {

namespace {

Node canonicalForm(const Node& stored) {
  Node node = stored;
  normalizePartitions(1, &node);
  return node;
}

// The comparison of two nodes in canonical form, step by step.  It only ever
// sets `nearMiss`, so that the walk clears it once per reported pair rather
// than once per compared pair.
[[gnu::noinline]] bool sameCanonicalPartition(const Node& node1, const Node& node2,
                                              NearMiss& nearMiss) {
  if (node1.dx != node2.dx || node1.dy != node2.dy) return false;
  if (node1.dx == 0) return node1.x == node2.x;
  if (node1.dy == 0) return node1.y == node2.y;
  const double tx = static_cast<double>(int32_t{node2.x} - int32_t{node1.x}) / node1.dx;
  const double ty = static_cast<double>(int32_t{node2.y} - int32_t{node1.y}) / node1.dy;
  const double c = std::fabs(tx - ty);
  if (c < 0.001) return true;
  if (c < 1.0) nearMiss = NearMiss{true, tx, ty};
  return false;
}

bool holdsMinimum(const Node& node) { return node.dx == -32768 || node.dy == -32768; }

// Inlined into the walk, which makes one call per node pair; the long ways
// stay calls.
[[gnu::always_inline]] inline bool partitionsMatch(const Node& node1, const Node& node2,
                                                   NearMiss& nearMiss) {
  // A component of -32768 cannot be negated: reversing such a direction
  // keeps it, so its canonical form is no multiple of the stored direction,
  // and two directions that are not parallel, (199, -32768) and
  // (-199, -32768), can share one.  Those few go the long way.
  if (holdsMinimum(node1) || holdsMinimum(node2)) {
    return sameCanonicalPartition(canonicalForm(node1), canonicalForm(node2), nearMiss);
  }
  const int32_t dx1 = node1.dx, dy1 = node1.dy, dx2 = node2.dx, dy2 = node2.dy;
  // Any other canonical direction is the stored one shortened, and reversed
  // or not, so two nonzero directions share one exactly when they are
  // parallel.  A zero direction stays (0, 0) and is parallel to every other.
  if (int64_t{dx1} * dy2 != int64_t{dy1} * dx2) return false;
  // Two zero directions compare by x alone, as their canonical forms do.
  const bool zero1 = (dx1 | dy1) == 0, zero2 = (dx2 | dy2) == 0;
  if (zero1 | zero2) return zero1 == zero2 && node1.x == node2.x;
  // A second point exactly on the first line (the usual case for matching
  // trees) gives one rational for tx and ty, so both round to the same double
  // and c is 0.  Whether it is on the line does not depend on the length or
  // the sign of the direction; 64 bits, since the products reach 2^32.
  // Lines on an axis need no branch of their own, a coin toss per node of
  // random directions: the test is then of x or y alone, and the long way
  // finds no near miss on an axis.  BM_Walk/4096/1 went from 48 to 41.5 us.
  const int64_t offLine = int64_t{int32_t{node2.x} - int32_t{node1.x}} * dy1 -
                          int64_t{int32_t{node2.y} - int32_t{node1.y}} * dx1;
  if (offLine == 0) return true;
  return sameCanonicalPartition(canonicalForm(node1), canonicalForm(node2), nearMiss);
}

// The classic rule of compare/tree_walk.h: partitionsMatch, and the
// canonical right child, child[1] when normalizing would reverse the
// direction.
struct ClassicRule {
  using Node = varnek::Node;
  using Ref = int32_t;
  struct Found {
    WalkFinding kind;
    int32_t reference1;
    int32_t reference2;
    uint32_t step;
  };
  // Only the parent: the letter is the step's parity (R odd, L even).
  // Half the bytes of a PathStep: BM_Walk/4096/0 32.3 against 33.1 us.
  using Step = uint32_t;
  static uint32_t step(uint32_t parent, char) { return parent; }
  static uint32_t parentOf(uint32_t step) { return step; }
  static bool isLeaf(int32_t ref) { return (ref & kSubSectorBit) != 0; }
  static uint32_t indexOf(int32_t ref) { return static_cast<uint32_t>(ref); }
  static int32_t nodeRef(uint32_t index) { return static_cast<int32_t>(index); }
  static int32_t childOf(const Node& node, int side) { return node.child[side]; }
  [[gnu::always_inline]] bool sameSides(const Node& node1, const Node& node2, int* right1,
                                        int* right2) const {
    if (!partitionsMatch(node1, node2, ignored)) return false;
    *right1 = isReversed(node1);
    *right2 = isReversed(node2);
    return true;
  }
  static Found found(WalkFinding kind, int32_t a, int32_t b, uint32_t step) {
    return Found{kind, a, b, step};
  }
  static uint32_t stepOf(const Found& found) { return found.step; }

  // The walk only tests each pair's lines, which sets a near miss when they
  // are two; the report compares the pair again for its own.
  mutable NearMiss ignored;
};

// The walk's records and the path they are handed on with, kept per thread
// from one call to the next like the walk's own scratch.
struct Scratch {
  std::vector<ClassicRule::Found> found;
  std::vector<uint32_t> steps;  // the parent of each step
  std::vector<uint32_t> depth;   // the depth of each step, the roots' 0
  std::vector<uint32_t> onPath;  // the step at each depth of the path last written
  std::string path;
};

thread_local Scratch scratch;

// One side of a subsector against a node is one kind for varnek; an index
// past its array, which validation rules out, is never followed and is
// told as a node reached twice.
ClassicDifferenceKind classicKind(WalkFinding kind) {
  switch (kind) {
    case WalkFinding::Partition: return ClassicDifferenceKind::Partition;
    case WalkFinding::NodeAgainstLeaf:
    case WalkFinding::LeafAgainstNode: return ClassicDifferenceKind::LeafAgainstNode;
    case WalkFinding::ReachedTwice:
    case WalkFinding::BadIndex: break;
  }
  return ClassicDifferenceKind::ReachedTwice;
}

// Hands the differences of a walk, in depth-first order, to the sink, each
// with its path, in one record for the whole walk: the report of many costs
// no more than their texts.  Kept out of the walk, which stays small for
// the common case of matching pairs.
[[gnu::noinline]] int32_t handOn(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2,
                                 Scratch& work, ClassicDifferenceSink sink) {
  if (work.found.empty()) return 0;
  // No depth exceeds the number of nodes compared on the way down.
  const size_t deepest = std::min(nodes1.size(), nodes2.size()) + 1;
  work.path.assign(deepest, '\0');
  work.onPath.assign(deepest, kNoStep);
  char* const path = work.path.data();
  uint32_t* const onPath = work.onPath.data();
  const uint32_t* const parent = work.steps.data();
  // Each step's depth, from its parent's, which comes before it.  The walk
  // keeps none: its queue stays at 12 bytes a pair, and BM_Walk/32768/0
  // took 259 us against 263 with a depth in each pair.
  work.depth.resize(work.steps.size());
  uint32_t* const depthOf = work.depth.data();
  depthOf[0] = 0;
  for (size_t s = 1; s < work.steps.size(); ++s) depthOf[s] = depthOf[parent[s]] + 1;
  ClassicDifference difference;
  for (const ClassicRule::Found& found : work.found) {
    // Only the letters below the part shared with the path before are
    // written: in depth-first order a subtree's differences come together,
    // so each step is written at most once, however deep the tree.
    uint32_t step = found.step;
    const uint32_t pathLength = depthOf[step];
    for (uint32_t depth = pathLength; depth > 0 && onPath[depth - 1] != step; --depth) {
      onPath[depth - 1] = step;
      path[depth - 1] = (step & 1) != 0 ? 'R' : 'L';
      step = parent[step];
    }
    difference.kind = classicKind(found.kind);
    difference.path = std::string_view(path, pathLength);
    difference.reference1 = found.reference1;
    difference.reference2 = found.reference2;
    if (difference.kind == ClassicDifferenceKind::Partition) {
      const Node& p = nodes1[static_cast<uint32_t>(found.reference1)];
      const Node& q = nodes2[static_cast<uint32_t>(found.reference2)];
      // Compared again for the near miss, which the walk did not keep.
      partitionsMatch(p, q, difference.nearMiss);
      difference.node1 = canonicalForm(p);
      difference.node2 = canonicalForm(q);
    }
    sink.take(sink.context, difference);
    difference.nearMiss.found = false;
  }
  return static_cast<int32_t>(work.found.size());
}

}  // namespace

PartitionTest samePartition(const Node& node1, const Node& node2) {
  PartitionTest test;
  test.same = partitionsMatch(node1, node2, test.nearMiss);
  return test;
}

int32_t walkClassicDifferencesDepthFirst(const std::vector<Node>& nodes1,
                                         const std::vector<Node>& nodes2, int32_t a, int32_t b,
                                         ClassicDifferenceSink sink) {
  Scratch& work = scratch;
  WalkResult<ClassicRule::Found, uint32_t> result{&work.found, &work.steps};
  walkTreesDepthFirst(ClassicRule{}, nodes1.data(), nodes1.size(), nodes2.data(), nodes2.size(),
                      a, b, &result);
  return handOn(nodes1, nodes2, work, sink);
}

int32_t walkClassicDifferences(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2,
                               int32_t a, int32_t b, ClassicDifferenceSink sink) {
  Scratch& work = scratch;
  WalkResult<ClassicRule::Found, uint32_t> result{&work.found, &work.steps};
  walkTrees(ClassicRule{}, nodes1.data(), nodes1.size(), nodes2.data(), nodes2.size(), a, b,
            &result);
  return handOn(nodes1, nodes2, work, sink);
}

}  // namespace varnek
