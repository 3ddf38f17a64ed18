#include "compare/tree_diff.h"

#include <algorithm>

#include "compare/depth_first_rank.h"

namespace varnek::tree {
namespace {

// Products of two 16.16 values need 63 bits; the point test multiplies a
// difference of two (33 bits) by a component (32 bits), which needs 65.
__extension__ typedef __int128 Wide;

struct Pending {
  Child a;
  Child b;
  uint32_t step;
};

// A pair of two nodes, by index: all that the breadth-first walk queues.
struct NodePair {
  uint32_t a;
  uint32_t b;
  uint32_t step;
};

int signOf(Fixed value) { return (value > 0) - (value < 0); }

}  // namespace

bool isCanonicalDirection(Fixed dx, Fixed dy) { return dx > 0 || (dx == 0 && dy > 0); }

namespace {

// Inlined into the walk, where the call was a tenth of the nodes benchmark.
inline bool sameLine(const TreeNode& a, const TreeNode& b) {
  if ((a.dx == 0 && a.dy == 0) || (b.dx == 0 && b.dy == 0)) return false;
  // Each product fits in int64: |-2^31 * -2^31| = 2^62.
  if (int64_t{a.dx} * b.dy != int64_t{a.dy} * b.dx) return false;
  int64_t offX = int64_t{b.x} - a.x;
  int64_t offY = int64_t{b.y} - a.y;
  // Offsets within +-2^31, as they are between the points of one map, keep
  // the products in int64; only wider ones need 128 bits.
  auto narrow = [](int64_t value) { return static_cast<uint64_t>(value + 0x80000000LL) <= 0x100000000ULL; };
  if (narrow(offX) && narrow(offY)) return offX * a.dy == offY * a.dx;
  return Wide{offX} * a.dy == Wide{offY} * a.dx;
}

}  // namespace

bool samePartitionLine(const TreeNode& a, const TreeNode& b) { return sameLine(a, b); }

const TreeNode* nodeAt(const Tree& tree, Child child) {
  if (child.isSubsector || child.index >= tree.nodes.size()) return nullptr;
  return &tree.nodes[child.index];
}

namespace {

// The walk's working memory, kept per thread from one call to the next, so
// that a run of levels allocates only when a level outgrows the ones before.
struct Scratch {
  std::vector<uint8_t> seen1;  // bytes, not vector<bool>: one test and set per pair
  std::vector<uint8_t> seen2;
  std::vector<Pending> stack;  // the left pairs still to compare
  std::vector<NodePair> queue;  // the breadth-first walk's pairs still to compare
  std::vector<uint32_t> order;  // sortDepthFirst's sizes, first children and ranks
};

thread_local Scratch scratch;

// Kept out of the loop, which stays small for the common case of matching
// pairs.
[[gnu::noinline]] void yield(TreeDiff* diff, DifferenceKind kind, Pending at) {
  diff->differences.push_back(Difference{kind, at.a, at.b, at.step});
}

void startDiff(TreeDiff* diff) {
  diff->differences.clear();
  diff->steps.clear();
  diff->pairsCompared = 0;
  diff->steps.push_back(PathStep{kNoStep, 0});
}

// Which child of each node is the right side of tree 1's canonical
// direction, when the two nodes lie on one line; false when they do not.
inline bool matchSides(const TreeNode& node1, const TreeNode& node2, int* right1, int* right2) {
  if (!sameLine(node1, node2)) return false;
  // Both directions lie on one line, so they point the same way exactly
  // when their components have the same signs; otherwise the right side of
  // one is the left side of the other.
  // Flags joined by | and ^, not || and ?:, so that no branch hangs on
  // which way a node was stored: in a tree from another builder that is a
  // coin toss per node, and the walk of the nodes benchmark went from 80 to
  // 60 us a level.
  const int opposite = int{signOf(node1.dx) != signOf(node2.dx)} | int{signOf(node1.dy) != signOf(node2.dy)};
  *right1 = int{node1.dx < 0} | (int{node1.dx == 0} & int{node1.dy <= 0});
  *right2 = *right1 ^ opposite;
  return true;
}

// The walk in its defining order: depth first, right before left.  It
// takes any references, however formed.
void diffDepthFirst(const Tree& tree1, const Tree& tree2, TreeDiff* diff) {
  startDiff(diff);
  const TreeNode* nodes1 = tree1.nodes.data();
  const TreeNode* nodes2 = tree2.nodes.data();
  const size_t count1 = tree1.nodes.size();
  const size_t count2 = tree2.nodes.size();
  // One visited flag per node of each tree; a node already compared is
  // never compared again, which bounds the walk by the smaller node count.
  Scratch& work = scratch;
  work.seen1.assign(count1, 0);
  work.seen2.assign(count2, 0);
  work.stack.clear();
  uint8_t* seen1 = work.seen1.data();
  uint8_t* seen2 = work.seen2.data();
  std::vector<Pending>& stack = work.stack;
  std::vector<PathStep>& steps = diff->steps;
  uint32_t pairs = 0;

  // The right pair is compared next without a detour through the stack;
  // only left pairs wait there.
  for (Pending at{rootOf(tree1), rootOf(tree2), 0};;) {
    if (!at.a.isSubsector && !at.b.isSubsector) {
      if (at.a.index >= count1 || at.b.index >= count2) {
        yield(diff, DifferenceKind::BadIndex, at);
      } else if (seen1[at.a.index] | seen2[at.b.index]) {
        yield(diff, DifferenceKind::ReachedTwice, at);
      } else {
        seen1[at.a.index] = 1;
        seen2[at.b.index] = 1;
        const TreeNode& node1 = nodes1[at.a.index];
        const TreeNode& node2 = nodes2[at.b.index];
        ++pairs;
        int right1 = 0, right2 = 0;
        if (matchSides(node1, node2, &right1, &right2)) {
          uint32_t rightStep = static_cast<uint32_t>(steps.size());
          steps.push_back(PathStep{at.step, 'R'});
          steps.push_back(PathStep{at.step, 'L'});
          stack.push_back(Pending{node1.child[1 - right1], node2.child[1 - right2], rightStep + 1});
          at = Pending{node1.child[right1], node2.child[right2], rightStep};
          continue;
        }
        yield(diff, DifferenceKind::Partition, at);
      }
    } else if (!at.b.isSubsector) {
      yield(diff, DifferenceKind::LeafAgainstNode, at);
    } else if (!at.a.isSubsector) {
      yield(diff, DifferenceKind::NodeAgainstLeaf, at);
    }
    if (stack.empty()) break;
    at = stack.back();
    stack.pop_back();
  }
  diff->pairsCompared = pairs;
}

// A node may straddle two cache lines.
inline void prefetchNode(const TreeNode* node) {
  const char* bytes = reinterpret_cast<const char*>(node);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + sizeof(TreeNode) - 1);
}

// The same walk breadth first, where the pairs to come are known well
// ahead, so that their nodes are fetched before they are needed: a
// depth-first walk waits for each node of a tree stored out of order in
// turn.  Only pairs of two nodes wait in the queue; a pair of subsectors
// is done when it is made, and a subsector against a node is a difference
// there and then.  Pays for itself: the walk of the nodes benchmark's
// trees, 4,095 pairs each, went from about 110 to 85 us a level in a whole run.
// When no node is reached twice and no index is bad, every node is compared
// at most once whatever the order, so both walks compare the same pairs and
// find the same differences; false, with `diff` to be discarded, when a
// pair shows otherwise, since the order then decides what is found.
bool diffBreadthFirst(const Tree& tree1, const Tree& tree2, TreeDiff* diff) {
  diff->differences.clear();
  diff->pairsCompared = 0;
  const TreeNode* nodes1 = tree1.nodes.data();
  const TreeNode* nodes2 = tree2.nodes.data();
  const size_t count1 = tree1.nodes.size();
  const size_t count2 = tree2.nodes.size();
  Scratch& work = scratch;
  work.seen1.assign(count1, 0);
  work.seen2.assign(count2, 0);
  uint8_t* seen1 = work.seen1.data();
  uint8_t* seen2 = work.seen2.data();
  // Sized once for the most the walk can take, since each node is queued
  // at most once: no check of room per pair.  Vectors that held as much
  // for an earlier level are only cut or grown, not written.
  const size_t most = std::min(count1, count2) + 1;
  work.queue.resize(most);
  diff->steps.resize(2 * most + 1);
  NodePair* const queue = work.queue.data();
  PathStep* const steps = diff->steps.data();
  steps[0] = PathStep{kNoStep, 0};
  size_t queued = 0;
  uint32_t stepCount = 1;

  // Takes the pair at `step`: false when it shows an order-bound fault.
  auto take = [&](Child a, Child b, uint32_t step) {
    if (a.isSubsector | b.isSubsector) {
      if (!b.isSubsector) yield(diff, DifferenceKind::LeafAgainstNode, Pending{a, b, step});
      if (!a.isSubsector) yield(diff, DifferenceKind::NodeAgainstLeaf, Pending{a, b, step});
      return true;
    }
    if (a.index >= count1 || b.index >= count2 || (seen1[a.index] | seen2[b.index])) return false;
    seen1[a.index] = 1;
    seen2[b.index] = 1;
    queue[queued++] = NodePair{a.index, b.index, step};
    return true;
  };
  bool clean = take(rootOf(tree1), rootOf(tree2), 0);
  constexpr size_t kAhead = 8;
  size_t k = 0;
  for (; clean && k < queued; ++k) {
    if (k + kAhead < queued) {
      prefetchNode(&nodes1[queue[k + kAhead].a]);
      prefetchNode(&nodes2[queue[k + kAhead].b]);
    }
    const NodePair at = queue[k];
    const TreeNode& node1 = nodes1[at.a];
    const TreeNode& node2 = nodes2[at.b];
    int right1 = 0, right2 = 0;
    if (!matchSides(node1, node2, &right1, &right2)) {
      yield(diff, DifferenceKind::Partition, Pending{Child{at.a, false}, Child{at.b, false}, at.step});
      continue;
    }
    const uint32_t rightStep = stepCount;
    steps[rightStep] = PathStep{at.step, 'R'};
    steps[rightStep + 1] = PathStep{at.step, 'L'};
    stepCount += 2;
    clean = take(node1.child[right1], node2.child[right2], rightStep) &&
            take(node1.child[1 - right1], node2.child[1 - right2], rightStep + 1);
  }
  diff->steps.resize(stepCount);
  diff->pairsCompared = static_cast<uint32_t>(k);
  return clean;
}

// Puts the differences of a breadth-first walk in depth-first order, right
// before left.
void sortDepthFirst(TreeDiff* diff) {
  if (diff->differences.size() < 2) return;
  const std::vector<PathStep>& steps = diff->steps;
  const uint32_t* const rank =
      depthFirstRanks(steps.size(), [&steps](size_t s) { return steps[s].parent; }, &scratch.order);
  std::sort(diff->differences.begin(), diff->differences.end(),
            [rank](const Difference& x, const Difference& y) { return rank[x.step] < rank[y.step]; });
}

}  // namespace

void diffTrees(const Tree& tree1, const Tree& tree2, TreeDiff* diff) {
  if (diffBreadthFirst(tree1, tree2, diff)) {
    sortDepthFirst(diff);
    return;
  }
  diffDepthFirst(tree1, tree2, diff);
}

void pathOf(const TreeDiff& diff, uint32_t step, std::string* path) {
  path->clear();
  // Parents always come before their children in `steps`, so a chain that
  // does not fall strictly towards 0 is not one the walk made.
  while (step != 0) {
    if (step >= diff.steps.size()) {
      path->clear();
      return;
    }
    const PathStep& at = diff.steps[step];
    if (at.parent >= step) {
      path->clear();
      return;
    }
    path->push_back(at.letter);
    step = at.parent;
  }
  std::reverse(path->begin(), path->end());
}

}  // namespace varnek::tree
