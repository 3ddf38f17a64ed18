/*
 * Walks two node trees in step from a pair of child references and counts the places where they
 * differ. referenceCompare normalizes its own copies of the arrays, then hands them to walkTrees
 * in a Walk, which carries the arrays, the turns taken so far and the nodes already visited. A
 * pair of nodes on the same partition is followed into its children; a difference is reported and
 * the walk goes no deeper there.
 */
#include "testing/reference_walk.h"

#include <cmath>
#include <string>

#include "compare/normalize.h"

namespace varnek::testing {

namespace {

// Directions must match exactly, so the nodes have to be normalized beforehand. The start of node2
// is then expressed as a multiple of the direction, once by x and once by y, and lies on node1's
// line when both agree. From (0,0) along (2,1), the point (4,2) gives 2 and 2, the same line;
// (4,3) gives 2 and 3, another one. The axis-parallel cases come first because they would divide
// by zero.
bool referenceSamePartition(const Node& node1, const Node& node2, Output& output) {
  if (node1.dx != node2.dx || node1.dy != node2.dy) return false;
  if (node1.dx == 0) return node1.x == node2.x;
  if (node1.dy == 0) return node1.y == node2.y;
  const double tx = static_cast<double>(int32_t{node2.x} - int32_t{node1.x}) / node1.dx;
  const double ty = static_cast<double>(int32_t{node2.y} - int32_t{node1.y}) / node1.dy;
  const double c = std::fabs(tx - ty);
  if (c < 0.001) return true;
  // A near miss is printed but still counts as different.
  if (c < 1.0) output.print(Stream::Out, "tx = %g  ty = %g\n", tx, ty);
  return false;
}

void referencePrintNode(const Node& node, int32_t index, Output& output) {
  auto kind = [](uint16_t child) { return (child & kSubSectorBit) ? 'S' : 'N'; };
  output.print(Stream::Out, "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d", index, node.x,
               node.y, node.dx, node.dy, kind(node.child[1]), node.child[1] & kSubSectorNumberMask,
               kind(node.child[0]), node.child[0] & kSubSectorNumberMask);
}

struct Walk {
  const std::vector<Node>& nodes1;
  const std::vector<Node>& nodes2;
  Output& output;
  std::string path;
  std::vector<bool> seen1;
  std::vector<bool> seen2;
};

void writePath(const Walk& walk, uint32_t depth) {
  // Width and precision are both the depth, so exactly that many letters appear, and none at the
  // root.
  walk.output.print(Stream::Out, "\n%*.*s", static_cast<int>(depth), static_cast<int>(depth),
                    walk.path.c_str());
}

// Depth first, the right side before the left, as the recursion of the
// plain algorithm.  Each pair carries the letter of the turn that led to
// it; the letters above it are still those of its ancestors when it comes
// off the stack.
int32_t walkTrees(Walk& walk, int32_t rootA, int32_t rootB) {
  struct Pair {
    int32_t a, b;
    uint32_t depth;
    char turn;
  };
  std::vector<Pair> todo{{rootA, rootB, 0, 0}};
  int32_t differences = 0;
  while (!todo.empty()) {
    const Pair pair = todo.back();
    todo.pop_back();
    if (pair.depth > 0) {
      // Cuts off what a finished, deeper branch left behind: with the path at RR, a left turn of
      // depth 2 keeps R and makes it RL.
      walk.path.resize(pair.depth - 1);
      walk.path.push_back(pair.turn);
    }
    const bool leaf1 = (pair.a & kSubSectorBit) != 0;
    const bool leaf2 = (pair.b & kSubSectorBit) != 0;
    if (leaf1 != leaf2) {
      writePath(walk, pair.depth);
      walk.output.print(Stream::Out, ": Leaf != Node");
      ++differences;
      continue;
    }
    // Two leaves match whatever their subsector numbers are.
    if (leaf1) continue;
    if (walk.seen1[pair.a] || walk.seen2[pair.b]) {
      writePath(walk, pair.depth);
      walk.output.print(Stream::Out, ": Node reached twice");
      ++differences;
      continue;
    }
    // Marked before the children are pushed, so a cycle in the references ends in a report instead
    // of an endless walk.
    walk.seen1[pair.a] = true;
    walk.seen2[pair.b] = true;
    const Node& p = walk.nodes1[pair.a];
    const Node& q = walk.nodes2[pair.b];
    if (referenceSamePartition(p, q, walk.output)) {
      // Children pushed left first, so the right one is compared first.
      todo.push_back({p.child[1], q.child[1], pair.depth + 1, 'L'});
      todo.push_back({p.child[0], q.child[0], pair.depth + 1, 'R'});
      continue;
    }
    writePath(walk, pair.depth);
    walk.output.print(Stream::Out, ":");
    referencePrintNode(p, pair.a, walk.output);
    referencePrintNode(q, pair.b, walk.output);
    ++differences;
  }
  return differences;
}

}  // namespace

int32_t referenceCompare(std::vector<Node> nodes1, std::vector<Node> nodes2, int32_t a, int32_t b,
                         Output& output) {
  normalizePartitions(static_cast<int32_t>(nodes1.size()), nodes1.data());
  normalizePartitions(static_cast<int32_t>(nodes2.size()), nodes2.data());
  Walk walk{nodes1, nodes2, output, {}, std::vector<bool>(nodes1.size()),
            std::vector<bool>(nodes2.size())};
  return walkTrees(walk, a, b);
}

}  // namespace varnek::testing
