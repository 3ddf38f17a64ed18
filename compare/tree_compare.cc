#include "compare/tree_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "compare/depth_first_rank.h"
#include "compare/normalize.h"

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

// A pair of two nodes, by index: all that the breadth-first walk queues.
struct NodePair {
  uint32_t a;
  uint32_t b;
  uint32_t step;
  uint32_t depth;
};

// A difference of the breadth-first walk, kept until the walk is done and
// the differences can be handed on in depth-first order.
struct Found {
  ClassicDifferenceKind kind;
  int32_t reference1;
  int32_t reference2;
  uint32_t step;
  uint32_t depth;
};

inline constexpr uint32_t kNoStep = 0xFFFFFFFFu;

// The breadth-first walk's working memory, kept per thread from one call to
// the next, so that a run of levels allocates only when a level outgrows
// the ones before: a run of the nodes case at scale 8, 44.8 against 42.9 ms.
struct Scratch {
  std::vector<uint8_t> seen1;  // bytes, not vector<bool>: one test and set per pair
  std::vector<uint8_t> seen2;
  std::vector<NodePair> queue;
  // The parent of each step; step 0 is the roots, and the steps below a
  // pair come as R (odd) then L (even).
  std::vector<uint32_t> parent;
  std::vector<Found> found;
  std::vector<uint32_t> order;  // sortDepthFirst's subtree sizes, R children and ranks
  std::vector<uint32_t> onPath;  // the step at each depth of the path last written
  std::string path;
};

thread_local Scratch scratch;

// Kept out of the walk's loop, which stays small for the common case of
// matching pairs; `found` grows with the differences only, one at most per
// step.  A call beats storing into room sized for the most: BM_Walk/32768/1
// 390 against 435 us.
[[gnu::noinline]] void keep(std::vector<Found>& found, ClassicDifferenceKind kind, int32_t a,
                            int32_t b, uint32_t step, uint32_t depth) {
  found.push_back(Found{kind, a, b, step, depth});
}

// A node may straddle two cache lines.
inline void prefetchNode(const Node* node) {
  const char* bytes = reinterpret_cast<const char*>(node);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + sizeof(Node) - 1);
}

// The walk breadth first, where the pairs to come are known well ahead, so
// that their nodes are fetched before they are needed: a depth-first walk
// waits for each node of a tree stored out of order in turn.  Only pairs
// of two nodes wait in the queue; a pair of subsectors is done when it is
// made, and a subsector against a node is a difference there and then.
// When no node is reached twice, every node is compared at most once
// whatever the order, so both walks compare the same pairs and find the
// same differences; false, with the findings to be discarded, when a pair
// shows otherwise, since the order then decides what is found.
// BM_Walk/32768/1 (another order) went from 620 to 390 us.
bool walkBreadthFirst(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2, int32_t a,
                      int32_t b, Scratch& work) {
  work.found.clear();
  work.seen1.assign(nodes1.size(), 0);
  work.seen2.assign(nodes2.size(), 0);
  uint8_t* const seen1 = work.seen1.data();
  uint8_t* const seen2 = work.seen2.data();
  // Sized once for the most the walk can take, since each node is queued
  // at most once: no check of room per pair.  Vectors that held as much
  // for an earlier level are only cut or grown, not written.
  const size_t most = std::min(nodes1.size(), nodes2.size()) + 1;
  work.queue.resize(most);
  work.parent.resize(2 * most + 1);
  NodePair* const queue = work.queue.data();
  uint32_t* const parent = work.parent.data();
  std::vector<Found>& found = work.found;
  parent[0] = kNoStep;
  size_t queued = 0;
  uint32_t steps = 1;

  // Takes the pair at `step`: false when a node of it was reached before.
  auto take = [&](int32_t x, int32_t y, uint32_t step, uint32_t depth) {
    const bool leaf1 = (x & kSubSectorBit) != 0;
    const bool leaf2 = (y & kSubSectorBit) != 0;
    if (leaf1 | leaf2) {
      // Two subsectors always match.
      if (leaf1 != leaf2) keep(found, ClassicDifferenceKind::LeafAgainstNode, x, y, step, depth);
      return true;
    }
    if (seen1[x] | seen2[y]) return false;
    seen1[x] = 1;
    seen2[y] = 1;
    queue[queued++] = NodePair{static_cast<uint32_t>(x), static_cast<uint32_t>(y), step, depth};
    return true;
  };
  bool clean = take(a, b, 0, 0);
  const Node* const array1 = nodes1.data();
  const Node* const array2 = nodes2.data();
  constexpr size_t kAhead = 8;
  // Only the test of each pair's lines, which sets a near miss when they
  // are two; the report compares the pair again for its own.
  NearMiss ignored;
  for (size_t k = 0; clean && k < queued; ++k) {
    if (k + kAhead < queued) {
      prefetchNode(&array1[queue[k + kAhead].a]);
      prefetchNode(&array2[queue[k + kAhead].b]);
    }
    const NodePair at = queue[k];
    const Node& p = array1[at.a];
    const Node& q = array2[at.b];
    if (!partitionsMatch(p, q, ignored)) {
      keep(found, ClassicDifferenceKind::Partition, static_cast<int32_t>(at.a),
           static_cast<int32_t>(at.b), at.step, at.depth);
      continue;
    }
    // The canonical right child: child[1] when normalizing would reverse
    // the direction.
    const int right1 = isReversed(p), right2 = isReversed(q);
    const uint32_t rightStep = steps;
    parent[rightStep] = at.step;
    parent[rightStep + 1] = at.step;
    steps += 2;
    clean = take(p.child[right1], q.child[right2], rightStep, at.depth + 1) &&
            take(p.child[1 - right1], q.child[1 - right2], rightStep + 1, at.depth + 1);
  }
  work.parent.resize(steps);
  return clean;
}

// Puts the differences of the breadth-first walk in depth-first order,
// right before left.
void sortDepthFirst(Scratch& work) {
  if (work.found.size() < 2) return;
  const uint32_t* const parent = work.parent.data();
  const uint32_t* const rank =
      depthFirstRanks(work.parent.size(), [parent](size_t s) { return parent[s]; }, &work.order);
  std::sort(work.found.begin(), work.found.end(),
            [rank](const Found& x, const Found& y) { return rank[x.step] < rank[y.step]; });
}

// Hands the differences of the breadth-first walk, in depth-first order, to
// the sink, each with its path; the record goes through the same changes
// as the depth-first walk's, so the sink sees the same records.
int32_t handOn(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2, Scratch& work,
               ClassicDifferenceSink sink) {
  if (work.found.empty()) return 0;
  // No depth exceeds the number of nodes compared on the way down.
  const size_t deepest = std::min(nodes1.size(), nodes2.size()) + 1;
  work.path.assign(deepest, '\0');
  work.onPath.assign(deepest, kNoStep);
  char* const path = work.path.data();
  uint32_t* const onPath = work.onPath.data();
  const uint32_t* const parent = work.parent.data();
  ClassicDifference difference;
  for (const Found& found : work.found) {
    // Only the letters below the part shared with the path before are
    // written: in depth-first order a subtree's differences come together,
    // so each step is written at most once, however deep the tree.
    uint32_t step = found.step;
    for (uint32_t depth = found.depth; depth > 0 && onPath[depth - 1] != step; --depth) {
      onPath[depth - 1] = step;
      path[depth - 1] = (step & 1) != 0 ? 'R' : 'L';
      step = parent[step];
    }
    const WalkStep at{found.reference1, found.reference2, found.depth, false};
    if (found.kind == ClassicDifferenceKind::Partition) {
      const Node& p = nodes1[static_cast<uint32_t>(found.reference1)];
      const Node& q = nodes2[static_cast<uint32_t>(found.reference2)];
      // Compared again for the near miss, which the walk did not keep.
      partitionsMatch(p, q, difference.nearMiss);
      reportPartition(sink, difference, path, at, p, q);
    } else {
      report(sink, difference, found.kind, path, at);
    }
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

int32_t walkClassicDifferences(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2,
                               int32_t a, int32_t b, ClassicDifferenceSink sink) {
  Scratch& work = scratch;
  if (!walkBreadthFirst(nodes1, nodes2, a, b, work)) {
    return walkClassicDifferencesDepthFirst(nodes1, nodes2, a, b, sink);
  }
  sortDepthFirst(work);
  return handOn(nodes1, nodes2, work, sink);
}

}  // namespace varnek
