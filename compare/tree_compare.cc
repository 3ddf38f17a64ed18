#include "compare/tree_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace varnek {

bool samePartition(const Node& node1, const Node& node2, Output& output) {
  if (node1.dx != node2.dx || node1.dy != node2.dy) return false;
  if (node1.dx == 0) return node1.x == node2.x;
  if (node1.dy == 0) return node1.y == node2.y;
  // A second point exactly on the first line (the usual case for matching
  // trees) gives one rational for tx and ty, so both round to the same double
  // and c is 0: no division needed.  64 bits: the products reach 2^32.
  const int64_t offLine =
      int64_t{int32_t{node2.x} - int32_t{node1.x}} * node1.dy -
      int64_t{int32_t{node2.y} - int32_t{node1.y}} * node1.dx;
  if (offLine == 0) return true;
  const double tx = static_cast<double>(int32_t{node2.x} - int32_t{node1.x}) / node1.dx;
  const double ty = static_cast<double>(int32_t{node2.y} - int32_t{node1.y}) / node1.dy;
  const double c = std::fabs(tx - ty);
  if (c < 0.001) return true;
  if (c < 1.0) output.print(Stream::Out, "tx = %g  ty = %g\n", tx, ty);
  return false;
}

void printNode(const Node& node, int32_t index, Output& output) {
  auto kind = [](uint16_t child) { return (child & kSubSectorBit) ? 'S' : 'N'; };
  output.print(Stream::Out, "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d", index,
               int{node.x}, int{node.y}, int{node.dx}, int{node.dy}, kind(node.child[1]),
               node.child[1] & 0x7FFF, kind(node.child[0]), node.child[0] & 0x7FFF);
}

namespace {

// One pair of the walk, compared at `depth`.  A left child pair carries
// `leftTurn`: its parents' letter becomes 'L' once the 'R' side below them
// is done, that is, when this pair comes off the stack.
struct WalkStep {
  int32_t a;
  int32_t b;
  uint32_t depth;
  bool leftTurn;
};

}  // namespace

int32_t compareSubtrees(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2,
                        int32_t a, int32_t b, Output& output) {
  // One path letter per level of descent.  Each level of a matching path
  // compares a node not compared before, so the depth stays below both node
  // counts.
  std::string path(std::max(nodes1.size(), nodes2.size()), '\0');
  // Bytes, not vector<bool>: one flag is tested and set per compared node.
  std::vector<uint8_t> seen1(nodes1.size(), 0);
  std::vector<uint8_t> seen2(nodes2.size(), 0);
  // The left pairs still to compare; the right pair is compared next
  // without a detour through this stack.  At most one pair per level of
  // descent is pending, and 64 covers the depth of any balanced tree.
  std::vector<WalkStep> pending;
  pending.reserve(64);
  int32_t differences = 0;

  for (WalkStep step{a, b, 0, false};;) {
    if (step.leftTurn) path[step.depth - 1] = 'L';
    const int depth = static_cast<int>(step.depth);
    const bool leaf1 = (step.a & kSubSectorBit) != 0;
    const bool leaf2 = (step.b & kSubSectorBit) != 0;
    if (leaf1 != leaf2) {
      output.print(Stream::Out, "\n%*.*s: Leaf != Node", depth, depth, path.data());
      ++differences;
    } else if (leaf1) {
      // Two subsectors always match.
    } else if (seen1[step.a] || seen2[step.b]) {
      output.print(Stream::Out, "\n%*.*s: Node reached twice", depth, depth, path.data());
      ++differences;
    } else {
      seen1[step.a] = 1;
      seen2[step.b] = 1;
      const Node& p = nodes1[step.a];
      const Node& q = nodes2[step.b];
      if (samePartition(p, q, output)) {
        path[step.depth] = 'R';
        pending.push_back({p.child[1], q.child[1], step.depth + 1, true});
        step = {p.child[0], q.child[0], step.depth + 1, false};
        continue;
      }
      output.print(Stream::Out, "\n%*.*s:", depth, depth, path.data());
      printNode(p, step.a, output);
      printNode(q, step.b, output);
      ++differences;
    }
    if (pending.empty()) break;
    step = pending.back();
    pending.pop_back();
  }
  return differences;
}

}  // namespace varnek
