#include "compare/tree_diff.h"

#include <algorithm>

namespace varnek::tree {
namespace {

// Products of two 16.16 values need 63 bits; the point test multiplies a
// difference of two (33 bits) by a component (32 bits), which needs 65.
__extension__ typedef __int128 Wide;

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

// The exact rule of compare/tree_walk.h: two partitions are one when their
// lines are (sameLine), and the right sides follow from the signs.
struct ExactRule {
  using Node = TreeNode;
  using Ref = Child;
  using Found = Difference;
  using Step = PathStep;
  static PathStep step(uint32_t parent, char letter) { return PathStep{parent, letter}; }
  static uint32_t parentOf(const PathStep& step) { return step.parent; }
  static bool isLeaf(Child ref) { return ref.isSubsector; }
  static uint32_t indexOf(Child ref) { return ref.index; }
  static Child nodeRef(uint32_t index) { return Child{index, false}; }
  static Child childOf(const TreeNode& node, int side) { return node.child[side]; }
  // Which child of each node is the right side of tree 1's canonical
  // direction, when the two nodes lie on one line; false when they do not.
  [[gnu::always_inline]] bool sameSides(const TreeNode& node1, const TreeNode& node2,
                                        int* right1, int* right2) const {
    if (!sameLine(node1, node2)) return false;
    // Both directions lie on one line, so they point the same way exactly
    // when their components have the same signs; otherwise the right side
    // of one is the left side of the other.  Flags joined by | and ^, not
    // || and ?:, so that no branch hangs on which way a node was stored: in
    // a tree from another builder that is a coin toss per node, and the
    // walk of the nodes benchmark went from 80 to 60 us a level.
    const int opposite =
        int{signOf(node1.dx) != signOf(node2.dx)} | int{signOf(node1.dy) != signOf(node2.dy)};
    *right1 = int{node1.dx < 0} | (int{node1.dx == 0} & int{node1.dy <= 0});
    *right2 = *right1 ^ opposite;
    return true;
  }
  static Difference found(WalkFinding kind, Child a, Child b, uint32_t step) {
    return Difference{kind, a, b, step};
  }
  static uint32_t stepOf(const Difference& difference) { return difference.step; }
};

}  // namespace

void diffTrees(const Tree& tree1, const Tree& tree2, TreeDiff* diff) {
  WalkResult<Difference> result{&diff->differences, &diff->steps};
  walkTrees(ExactRule{}, tree1.nodes.data(), tree1.nodes.size(), tree2.nodes.data(),
            tree2.nodes.size(), rootOf(tree1), rootOf(tree2), &result);
  diff->pairsCompared = result.pairsCompared;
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
