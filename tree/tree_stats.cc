#include "tree/tree_stats.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace varnek::tree {
namespace {

// Counts the segs beyond the first of each linedef side.  Sorting the keys
// rather than hashing keeps the count independent of any table's limits.
uint64_t countSplitSegs(const Tree& tree) {
  std::vector<uint64_t> sides;
  sides.reserve(tree.segs.size());
  for (const TreeSeg& seg : tree.segs) {
    if (seg.lineDef == kNoLineDef) continue;
    sides.push_back((static_cast<uint64_t>(seg.lineDef) << 1) | (seg.side & 1u));
  }
  std::sort(sides.begin(), sides.end());
  const uint64_t distinct =
      static_cast<uint64_t>(std::unique(sides.begin(), sides.end()) - sides.begin());
  return sides.size() - distinct;
}

struct Frame {
  uint32_t node = 0;
  uint32_t depth = 0;
  uint8_t nextChild = 0;  // 0, 1: child to visit next; 2: both done
  bool descended[2] = {false, false};  // the child's own walk ran below
};

}  // namespace

TreeStats computeTreeStats(const Tree& tree, const LevelGeometry* level) {
  TreeStats stats;
  stats.format = tree.format;
  stats.nodes = tree.nodes.size();
  stats.subsectors = tree.subsectors.size();
  stats.segs = tree.segs.size();
  for (const TreeSeg& seg : tree.segs) stats.minisegs += seg.lineDef == kNoLineDef ? 1 : 0;
  stats.addedVertices = tree.vertices.size() > tree.ownVertexCount
                            ? tree.vertices.size() - tree.ownVertexCount
                            : 0;
  if (level != nullptr) stats.addedVertices += verticesOffLines(*level, tree.ownVertexCount);
  stats.splitSegs = countSplitSegs(tree);
  stats.lumpBytes = tree.lumpBytes;
  stats.idealDepth = tree.subsectors.empty() ? 0 : std::log2(static_cast<double>(tree.subsectors.size()));

  // Post-order walk: each node's leaf count once both children are done.
  std::vector<uint64_t> leafCount(tree.nodes.size(), 0);
  std::vector<uint8_t> seen(tree.nodes.size(), 0);
  uint64_t depthSum = 0;
  uint64_t unbalanced = 0;
  uint64_t nodesWalked = 0;
  auto addLeaf = [&](uint64_t depth) {
    ++stats.leaves;
    depthSum += depth;
    stats.maxDepth = std::max(stats.maxDepth, depth);
  };
  const Child root = rootOf(tree);
  std::vector<Frame> stack;
  if (root.isSubsector) {
    addLeaf(0);
  } else {
    seen[root.index] = 1;
    stack.push_back(Frame{root.index, 0, 0, {false, false}});
  }
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const TreeNode& node = tree.nodes[frame.node];
    if (frame.nextChild < 2) {
      const Child child = node.child[frame.nextChild++];
      const uint32_t depth = frame.depth + 1;
      if (child.isSubsector || child.index >= tree.nodes.size() || seen[child.index]) {
        addLeaf(depth);
      } else {
        seen[child.index] = 1;
        frame.descended[frame.nextChild - 1] = true;
        stack.push_back(Frame{child.index, depth, 0, {false, false}});  // `frame` is dead now
      }
      continue;
    }
    uint64_t counts[2];
    for (int side = 0; side < 2; ++side) {
      // A child that counted as a leaf above counts one here too.
      counts[side] = frame.descended[side] ? leafCount[node.child[side].index] : 1;
    }
    leafCount[frame.node] = counts[0] + counts[1];
    const uint64_t small = std::min(counts[0], counts[1]);
    const uint64_t large = std::max(counts[0], counts[1]);
    if (large > 2 * small) ++unbalanced;
    ++nodesWalked;
    stack.pop_back();
  }
  if (stats.leaves != 0) stats.meanDepth = static_cast<double>(depthSum) / static_cast<double>(stats.leaves);
  if (nodesWalked != 0) stats.unbalanced = static_cast<double>(unbalanced) / static_cast<double>(nodesWalked);
  return stats;
}

}  // namespace varnek::tree
