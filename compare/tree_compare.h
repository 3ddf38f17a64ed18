// Walking two node trees in step from their roots and reporting, on
// standard output, every pair of positions that differs: a node facing a
// subsector reference, or two nodes whose partition lines differ.  Below a
// differing pair nothing more is compared; two subsector references always
// match, whatever their numbers.
//
// Report pieces, in the order the walk meets them (path = 'R'/'L' letters
// from the roots, 'R' for child[0]):
//   "tx = %g  ty = %g\n"                 a near miss, before its pair's header
//   "\n<path>: Leaf != Node"             a node against a subsector reference
//   "\n<path>:" and two node lines       partition lines differ
//   "\n<path>: Node reached twice"       the walk came back to a node it had
//                                        already compared: a cycle of child
//                                        references or a shared subtree
#ifndef VARNEK_COMPARE_TREE_COMPARE_H
#define VARNEK_COMPARE_TREE_COMPARE_H

#include <cstdint>
#include <vector>

#include "common/output.h"
#include "level/level.h"

namespace varnek {

// The nodes are taken as stored: each is compared, printed and followed in
// its canonical form (compare/normalize.h), with the same results as on
// normalized arrays, but without shortening every direction first.  Only a
// printed node or a point off the other node's line needs the shortest
// direction; the canonical order of the children follows from the signs.

/// True when the partition lines of two nodes are taken to be one line:
/// same canonical direction, and the second point on the first line within
/// the tolerance.  May write the near-miss line.
bool samePartition(const Node& node1, const Node& node2, Output& output);

/// Writes "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d" for `node` as
/// it is; the walk prints nodes in their canonical form.
void printNode(const Node& node, int32_t index, Output& output);

/// Compares the subtrees of child references `a` (into `nodes1`) and `b`
/// (into `nodes2`) and returns the number of differing pairs.  Every node
/// reference must lie inside its array, as validation ensures.  The walk
/// compares each node at most once, so its work is bounded by the node
/// counts whatever the references form, and it keeps its own stack.
int32_t compareSubtrees(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2,
                        int32_t a, int32_t b, Output& output);

}  // namespace varnek

#endif
