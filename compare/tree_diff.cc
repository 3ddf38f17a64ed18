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

bool samePartitionLine(const TreeNode& a, const TreeNode& b) {
  if ((a.dx == 0 && a.dy == 0) || (b.dx == 0 && b.dy == 0)) return false;
  // Each product fits in int64: |-2^31 * -2^31| = 2^62.
  if (int64_t{a.dx} * b.dy != int64_t{a.dy} * b.dx) return false;
  Wide offX = Wide{b.x} - a.x;
  Wide offY = Wide{b.y} - a.y;
  return offX * a.dy == offY * a.dx;
}

const TreeNode* nodeAt(const Tree& tree, Child child) {
  if (child.isSubsector || child.index >= tree.nodes.size()) return nullptr;
  return &tree.nodes[child.index];
}

void diffTrees(const Tree& tree1, const Tree& tree2, TreeDiff* diff) {
  diff->differences.clear();
  diff->steps.clear();
  diff->pairsCompared = 0;
  diff->steps.push_back(PathStep{kNoStep, 0});

  // One visited flag per node of each tree; a node already compared is
  // never compared again, which bounds the walk by the smaller node count.
  std::vector<bool> seen1(tree1.nodes.size(), false);
  std::vector<bool> seen2(tree2.nodes.size(), false);
  std::vector<Pending> stack;
  stack.reserve(64);
  stack.push_back(Pending{rootOf(tree1), rootOf(tree2), 0});

  auto yield = [diff](DifferenceKind kind, const Pending& at) {
    diff->differences.push_back(Difference{kind, at.a, at.b, at.step});
  };

  while (!stack.empty()) {
    Pending at = stack.back();
    stack.pop_back();
    if (at.a.isSubsector && at.b.isSubsector) continue;
    if (at.b.isSubsector) {
      yield(DifferenceKind::NodeAgainstLeaf, at);
      continue;
    }
    if (at.a.isSubsector) {
      yield(DifferenceKind::LeafAgainstNode, at);
      continue;
    }
    if (at.a.index >= tree1.nodes.size() || at.b.index >= tree2.nodes.size()) {
      yield(DifferenceKind::BadIndex, at);
      continue;
    }
    if (seen1[at.a.index] || seen2[at.b.index]) {
      yield(DifferenceKind::ReachedTwice, at);
      continue;
    }
    seen1[at.a.index] = true;
    seen2[at.b.index] = true;
    const TreeNode& node1 = tree1.nodes[at.a.index];
    const TreeNode& node2 = tree2.nodes[at.b.index];
    ++diff->pairsCompared;
    if (!samePartitionLine(node1, node2)) {
      yield(DifferenceKind::Partition, at);
      continue;
    }
    // Both directions lie on one line, so they point the same way exactly
    // when their components have the same signs; otherwise the right side
    // of one is the left side of the other.
    bool opposite = signOf(node1.dx) != signOf(node2.dx) || signOf(node1.dy) != signOf(node2.dy);
    int right1 = isCanonicalDirection(node1.dx, node1.dy) ? 0 : 1;
    int right2 = opposite ? 1 - right1 : right1;
    uint32_t rightStep = static_cast<uint32_t>(diff->steps.size());
    diff->steps.push_back(PathStep{at.step, 'R'});
    diff->steps.push_back(PathStep{at.step, 'L'});
    // Left first, so that the right side is taken first.
    stack.push_back(Pending{node1.child[1 - right1], node2.child[1 - right2], rightStep + 1});
    stack.push_back(Pending{node1.child[right1], node2.child[right2], rightStep});
  }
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
