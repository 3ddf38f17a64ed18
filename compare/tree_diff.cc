#include "compare/tree_diff.h"

#include <algorithm>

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
};

thread_local Scratch scratch;

// Kept out of the loop, which stays small for the common case of matching
// pairs.
[[gnu::noinline]] void yield(TreeDiff* diff, DifferenceKind kind, Pending at) {
  diff->differences.push_back(Difference{kind, at.a, at.b, at.step});
}

}  // namespace

void diffTrees(const Tree& tree1, const Tree& tree2, TreeDiff* diff) {
  diff->differences.clear();
  diff->steps.clear();
  diff->pairsCompared = 0;
  diff->steps.push_back(PathStep{kNoStep, 0});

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
        if (sameLine(node1, node2)) {
          // Both directions lie on one line, so they point the same way
          // exactly when their components have the same signs; otherwise the
          // right side of one is the left side of the other.
          bool opposite = signOf(node1.dx) != signOf(node2.dx) || signOf(node1.dy) != signOf(node2.dy);
          int right1 = isCanonicalDirection(node1.dx, node1.dy) ? 0 : 1;
          int right2 = opposite ? 1 - right1 : right1;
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
