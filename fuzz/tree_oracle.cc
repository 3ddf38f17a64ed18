#include "fuzz/tree_oracle.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "compare/tree_diff.h"
#include "tree/integrity.h"

namespace varnek::fuzz {
namespace {

using tree::Child;
using tree::Tree;
using tree::TreeNode;

[[noreturn]] void fail() { __builtin_trap(); }

bool zeroDirection(const TreeNode& node) { return node.dx == 0 && node.dy == 0; }

// True when the nodes reached from the root are all in range and none is
// reached twice: the diff then pairs every node with itself.
bool properTree(const Tree& tree) {
  if (tree.nodes.empty()) return true;
  std::vector<bool> seen(tree.nodes.size(), false);
  std::vector<uint32_t> stack{static_cast<uint32_t>(tree.nodes.size() - 1)};
  while (!stack.empty()) {
    uint32_t at = stack.back();
    stack.pop_back();
    if (at >= tree.nodes.size() || seen[at]) return false;
    seen[at] = true;
    for (const Child& child : tree.nodes[at].child) {
      if (!child.isSubsector) stack.push_back(child.index);
    }
  }
  return true;
}

struct Expected {
  uint32_t node;
  std::string path;
};

// The differences of `tree` against a copy of the same shape in which the
// nodes of `differs` (and the zero directions) differ: the first such node
// on each path from the root, depth first, the canonical right side first.
std::vector<Expected> expectedDifferences(const Tree& tree, uint32_t differs) {
  std::vector<Expected> out;
  if (tree.nodes.empty()) return out;
  // Each pending node with the letter that led to it and its parent's
  // place in `trail`, so that only the differences' paths are spelt out.
  struct Step {
    uint32_t node;
    char letter;
    size_t parent;
  };
  std::vector<Step> trail;
  std::vector<Step> stack{{static_cast<uint32_t>(tree.nodes.size() - 1), 0, 0}};
  while (!stack.empty()) {
    Step at = stack.back();
    stack.pop_back();
    const TreeNode& node = tree.nodes[at.node];
    if (at.node == differs || zeroDirection(node)) {
      std::string path;
      for (Step step = at; step.letter != 0; step = trail[step.parent]) path.push_back(step.letter);
      std::reverse(path.begin(), path.end());
      out.push_back({at.node, path});
      continue;
    }
    trail.push_back(at);
    size_t here = trail.size() - 1;
    int right = tree::isCanonicalDirection(node.dx, node.dy) ? 0 : 1;
    if (!node.child[1 - right].isSubsector) stack.push_back({node.child[1 - right].index, 'L', here});
    if (!node.child[right].isSubsector) stack.push_back({node.child[right].index, 'R', here});
  }
  return out;
}

void checkBounds(const Tree& a, const Tree& b, const tree::TreeDiff& diff) {
  size_t smaller = std::min(a.nodes.size(), b.nodes.size());
  if (diff.pairsCompared > smaller) fail();
  // Every pair compared adds the steps to both its children, unless the
  // partitions differ and the walk stops there.
  size_t partitions = 0;
  std::string path;
  for (const tree::Difference& difference : diff.differences) {
    if (difference.step >= diff.steps.size()) fail();
    if (difference.kind == tree::DifferenceKind::Partition) ++partitions;
    tree::pathOf(diff, difference.step, &path);
  }
  if (partitions > diff.pairsCompared) fail();
  if (diff.steps.size() != 1 + 2 * (size_t{diff.pairsCompared} - partitions)) fail();
}

void checkExact(const tree::TreeDiff& diff, const std::vector<Expected>& expected) {
  if (diff.differences.size() != expected.size()) fail();
  std::string path;
  for (size_t i = 0; i < expected.size(); ++i) {
    const tree::Difference& difference = diff.differences[i];
    if (difference.kind != tree::DifferenceKind::Partition) fail();
    if (difference.a.isSubsector || difference.b.isSubsector) fail();
    if (difference.a.index != expected[i].node || difference.b.index != expected[i].node) fail();
    tree::pathOf(diff, difference.step, &path);
    if (path != expected[i].path) fail();
  }
}

bool fitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

// The same partition lines stored another way: per node, by its index, the
// direction reversed with the children swapped, the direction tripled, or
// the point moved one direction length along the line (when it fits).
Tree restored(const Tree& tree) {
  Tree copy = tree;
  for (size_t i = 0; i < copy.nodes.size(); ++i) {
    TreeNode& node = copy.nodes[i];
    switch (i % 3) {
      case 0:
        if (fitsInt32(-int64_t{node.dx}) && fitsInt32(-int64_t{node.dy})) {
          node.dx = -node.dx;
          node.dy = -node.dy;
          std::swap(node.child[0], node.child[1]);
        }
        break;
      case 1:
        if (fitsInt32(3 * int64_t{node.dx}) && fitsInt32(3 * int64_t{node.dy})) {
          node.dx *= 3;
          node.dy *= 3;
        }
        break;
      default:
        if (fitsInt32(int64_t{node.x} + node.dx) && fitsInt32(int64_t{node.y} + node.dy)) {
          node.x += node.dx;
          node.y += node.dy;
        }
        break;
    }
  }
  return copy;
}

}  // namespace

void checkOutcome(tree::ReadOutcome outcome, const tree::Findings& findings) {
  switch (outcome) {
    case tree::ReadOutcome::Ok:
      if (tree::hasError(findings)) fail();
      break;
    case tree::ReadOutcome::Invalid:
      if (!tree::hasError(findings)) fail();
      break;
    case tree::ReadOutcome::Unsupported:
      if (findings.size() != 1) fail();
      break;
  }
  for (const tree::Finding& finding : findings) {
    if (finding.message.empty()) fail();
  }
}

bool referencesSound(const Tree& tree, uint32_t lineCount, bool glTree) {
  const size_t nodes = tree.nodes.size();
  const size_t subsectors = tree.subsectors.size();
  if (nodes == 0 && subsectors != 1) return false;
  std::vector<bool> nodeSeen(nodes, false);
  std::vector<bool> subsectorSeen(subsectors, false);
  size_t reached = 0;
  std::vector<Child> stack{tree::rootOf(tree)};
  while (!stack.empty()) {
    Child at = stack.back();
    stack.pop_back();
    if (at.isSubsector) {
      if (at.index >= subsectors || subsectorSeen[at.index]) return false;
      subsectorSeen[at.index] = true;
      ++reached;
      continue;
    }
    if (at.index >= nodes || nodeSeen[at.index]) return false;
    nodeSeen[at.index] = true;
    ++reached;
    stack.push_back(tree.nodes[at.index].child[0]);
    stack.push_back(tree.nodes[at.index].child[1]);
  }
  if (reached != nodes + subsectors) return false;
  for (const tree::TreeSubsector& subsector : tree.subsectors) {
    if (subsector.segCount == 0) return false;
    if (uint64_t{subsector.firstSeg} + subsector.segCount > tree.segs.size()) return false;
  }
  for (const tree::TreeSeg& seg : tree.segs) {
    if (seg.v1 >= tree.vertices.size() || seg.v2 >= tree.vertices.size()) return false;
    if (seg.lineDef >= lineCount && !(glTree && seg.lineDef == tree::kNoLineDef)) return false;
    if (seg.partner != tree::kNoPartner && seg.partner >= tree.segs.size()) return false;
  }
  return true;
}

void checkIntegrityAgrees(const Tree& tree, uint32_t lineCount, bool glTree) {
  tree::Findings findings;
  tree::checkIntegrity(tree, lineCount, glTree, &findings);
  bool sound = referencesSound(tree, lineCount, glTree) &&
               std::none_of(tree.nodes.begin(), tree.nodes.end(), zeroDirection);
  if (tree::hasError(findings) == sound) fail();
  for (const tree::Finding& finding : findings) {
    if (finding.message.empty()) fail();
  }
}

void checkDiffs(const Tree& tree, uint32_t pick) {
  tree::TreeDiff diff;
  const bool proper = properTree(tree);
  const uint32_t none = 0xFFFFFFFFu;

  tree::diffTrees(tree, tree, &diff);
  checkBounds(tree, tree, diff);
  if (proper) checkExact(diff, expectedDifferences(tree, none));

  Tree other = restored(tree);
  tree::diffTrees(tree, other, &diff);
  checkBounds(tree, other, diff);
  if (proper) checkExact(diff, expectedDifferences(tree, none));

  if (tree.nodes.empty()) return;
  uint32_t moved = pick % static_cast<uint32_t>(tree.nodes.size());
  other = tree;
  TreeNode& node = other.nodes[moved];
  // Off the line: a line that is not horizontal holds no other point of the
  // same y, a horizontal one no other point of the same x.  The raw values
  // wrap; any change of the one coordinate leaves the line.
  if (node.dy != 0) {
    node.x = static_cast<tree::Fixed>(static_cast<uint32_t>(node.x) + 1);
  } else {
    node.y = static_cast<tree::Fixed>(static_cast<uint32_t>(node.y) + 1);
  }
  tree::diffTrees(tree, other, &diff);
  checkBounds(tree, other, diff);
  if (proper) checkExact(diff, expectedDifferences(tree, moved));
}

bool sameTree(const Tree& a, const Tree& b) {
  if (a.format != b.format || a.ownVertexCount != b.ownVertexCount ||
      a.nodes.size() != b.nodes.size() || a.subsectors.size() != b.subsectors.size() ||
      a.segs.size() != b.segs.size() || a.vertices.size() != b.vertices.size()) {
    return false;
  }
  for (size_t i = 0; i < a.nodes.size(); ++i) {
    const TreeNode& p = a.nodes[i];
    const TreeNode& q = b.nodes[i];
    if (p.x != q.x || p.y != q.y || p.dx != q.dx || p.dy != q.dy) return false;
    for (int side = 0; side < 2; ++side) {
      if (!(p.child[side] == q.child[side])) return false;
    }
  }
  for (size_t i = 0; i < a.subsectors.size(); ++i) {
    if (a.subsectors[i].firstSeg != b.subsectors[i].firstSeg ||
        a.subsectors[i].segCount != b.subsectors[i].segCount) {
      return false;
    }
  }
  for (size_t i = 0; i < a.segs.size(); ++i) {
    const tree::TreeSeg& p = a.segs[i];
    const tree::TreeSeg& q = b.segs[i];
    if (p.v1 != q.v1 || p.v2 != q.v2 || p.lineDef != q.lineDef || p.side != q.side ||
        p.partner != q.partner) {
      return false;
    }
  }
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    if (a.vertices[i].x != b.vertices[i].x || a.vertices[i].y != b.vertices[i].y) return false;
  }
  return true;
}

void checkLoadedTree(const tree::LoadedTree& loaded, uint32_t lineCount, bool glTree, uint32_t pick) {
  const bool error = tree::hasError(loaded.findings);
  switch (loaded.status) {
    case tree::LoadStatus::Ok:
      if (error) fail();
      break;
    case tree::LoadStatus::Invalid:
      if (!error) fail();
      return;
    case tree::LoadStatus::Missing:
    case tree::LoadStatus::Unsupported:
      if (loaded.findings.empty()) fail();
      return;
  }
  const Tree& tree = loaded.tree;
  if (!referencesSound(tree, lineCount, glTree)) fail();
  for (const TreeNode& node : tree.nodes) {
    if (zeroDirection(node)) fail();
  }
  checkDiffs(tree, pick);
}

}  // namespace varnek::fuzz
