#include "compare/tree_compare.h"

#include <cmath>
#include <string>

namespace varnek {

bool samePartition(const Node& node1, const Node& node2, Output& output) {
  if (node1.dx != node2.dx || node1.dy != node2.dy) return false;
  if (node1.dx == 0) return node1.x == node2.x;
  if (node1.dy == 0) return node1.y == node2.y;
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

// One pending step of the walk.  A pair is compared at `depth`; a turn
// writes 'L' at `depth` once the 'R' side below it is done, then compares
// the left children.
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
  std::vector<bool> seen1(nodes1.size(), false);
  std::vector<bool> seen2(nodes2.size(), false);
  std::vector<WalkStep> pending;
  pending.push_back({a, b, 0, false});
  int32_t differences = 0;

  while (!pending.empty()) {
    WalkStep step = pending.back();
    pending.pop_back();
    if (step.leftTurn) {
      // a and b are the parents; their left children come next.
      path[step.depth] = 'L';
      pending.push_back({nodes1[step.a].child[1], nodes2[step.b].child[1], step.depth + 1, false});
      continue;
    }
    const int depth = static_cast<int>(step.depth);
    const bool leaf1 = (step.a & kSubSectorBit) != 0;
    const bool leaf2 = (step.b & kSubSectorBit) != 0;
    if (leaf1 != leaf2) {
      output.print(Stream::Out, "\n%*.*s: Leaf != Node", depth, depth, path.data());
      ++differences;
      continue;
    }
    if (leaf1) continue;
    if (seen1[step.a] || seen2[step.b]) {
      output.print(Stream::Out, "\n%*.*s: Node reached twice", depth, depth, path.data());
      ++differences;
      continue;
    }
    seen1[step.a] = true;
    seen2[step.b] = true;
    const Node& p = nodes1[step.a];
    const Node& q = nodes2[step.b];
    if (!samePartition(p, q, output)) {
      output.print(Stream::Out, "\n%*.*s:", depth, depth, path.data());
      printNode(p, step.a, output);
      printNode(q, step.b, output);
      ++differences;
      continue;
    }
    path[step.depth] = 'R';
    pending.push_back({step.a, step.b, step.depth, true});
    pending.push_back({p.child[0], q.child[0], step.depth + 1, false});
  }
  return differences;
}

}  // namespace varnek
