#include "compare/tree_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "compare/normalize.h"
#include "render/classic_report.h"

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
  if (((dx1 | dy1) == 0) != ((dx2 | dy2) == 0)) return false;
  // Shortening keeps a zero component zero and a nonzero one nonzero.
  if (dx1 == 0) return node1.x == node2.x;
  if (dy1 == 0) return node1.y == node2.y;
  // A second point exactly on the first line (the usual case for matching
  // trees) gives one rational for tx and ty, so both round to the same double
  // and c is 0.  Whether it is on the line does not depend on the length or
  // the sign of the direction; 64 bits, since the products reach 2^32.
  const int64_t offLine = int64_t{int32_t{node2.x} - int32_t{node1.x}} * dy1 -
                          int64_t{int32_t{node2.y} - int32_t{node1.y}} * dx1;
  if (offLine == 0) return true;
  return sameCanonicalPartition(canonicalForm(node1), canonicalForm(node2), nearMiss);
}

// One pair of the walk, compared at `depth`.  A left child pair carries
// `leftTurn`: its parents' letter becomes 'L' once the 'R' side below them
// is done, that is, when this pair comes off the stack.
struct WalkStep {
  int32_t a;
  int32_t b;
  uint32_t depth;
  bool leftTurn;
};

// Hands `difference` to the sink for the pair at `step`; kept out of the
// walk's loop, which stays small for the common case of matching pairs.
// The step comes by value: a step whose address escapes lives in memory,
// and every pair then reads its fields back from the store that just
// wrote them, a stall that cost the walk benchmark a fifth of its speed.
[[gnu::noinline]] void report(ClassicDifferenceSink sink, ClassicDifference& difference,
                              ClassicDifferenceKind kind, const char* path, WalkStep step) {
  difference.kind = kind;
  difference.path = std::string_view(path, step.depth);
  difference.reference1 = step.a;
  difference.reference2 = step.b;
  sink.take(sink.context, difference);
}

[[gnu::noinline]] void reportPartition(ClassicDifferenceSink sink, ClassicDifference& difference,
                                       const char* path, WalkStep step, const Node& node1,
                                       const Node& node2) {
  difference.node1 = canonicalForm(node1);
  difference.node2 = canonicalForm(node2);
  report(sink, difference, ClassicDifferenceKind::Partition, path, step);
  difference.nearMiss.found = false;
}

}  // namespace

PartitionTest samePartition(const Node& node1, const Node& node2) {
  PartitionTest test;
  test.same = partitionsMatch(node1, node2, test.nearMiss);
  return test;
}

int32_t walkClassicDifferences(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2,
                               int32_t a, int32_t b, ClassicDifferenceSink sink) {
  // One path letter per level of descent.  Each level of a matching path
  // compares a node not compared before, so the depth stays below both node
  // counts.  Records see this buffer, never a copy: a hostile tree can hold
  // tens of thousands of differences, each with a path as long.
  std::string path(std::max(nodes1.size(), nodes2.size()), '\0');
  // Bytes, not vector<bool>: one flag is tested and set per compared node.
  std::vector<uint8_t> seen1(nodes1.size(), 0);
  std::vector<uint8_t> seen2(nodes2.size(), 0);
  // The left pairs still to compare; the right pair is compared next
  // without a detour through this stack.  At most one pair per level of
  // descent is pending, and 64 covers the depth of any balanced tree.
  std::vector<WalkStep> pending;
  pending.reserve(64);
  // One record for the whole walk, filled in for each difference: the
  // report of many costs no more than their texts.  Its near miss is clear
  // except between a near miss and the report of its pair.
  ClassicDifference difference;
  int32_t differences = 0;

  for (WalkStep step{a, b, 0, false};;) {
    if (step.leftTurn) path[step.depth - 1] = 'L';
    const bool leaf1 = (step.a & kSubSectorBit) != 0;
    const bool leaf2 = (step.b & kSubSectorBit) != 0;
    if (leaf1 != leaf2) {
      report(sink, difference, ClassicDifferenceKind::LeafAgainstNode, path.data(), step);
      ++differences;
    } else if (leaf1) {
      // Two subsectors always match.
    } else if (seen1[step.a] || seen2[step.b]) {
      report(sink, difference, ClassicDifferenceKind::ReachedTwice, path.data(), step);
      ++differences;
    } else {
      seen1[step.a] = 1;
      seen2[step.b] = 1;
      const Node& p = nodes1[step.a];
      const Node& q = nodes2[step.b];
      if (partitionsMatch(p, q, difference.nearMiss)) {
        // The canonical right child: child[1] when normalizing would
        // reverse the direction.
        const int right1 = isReversed(p), right2 = isReversed(q);
        path[step.depth] = 'R';
        pending.push_back({p.child[1 - right1], q.child[1 - right2], step.depth + 1, true});
        step = {p.child[right1], q.child[right2], step.depth + 1, false};
        continue;
      }
      reportPartition(sink, difference, path.data(), step, p, q);
      ++differences;
    }
    if (pending.empty()) break;
    step = pending.back();
    pending.pop_back();
  }
  return differences;
}

int32_t compareSubtrees(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2,
                        int32_t a, int32_t b, Output& output) {
  return walkClassicDifferences(nodes1, nodes2, a, b, classicReportSink(output));
}

}  // namespace varnek
