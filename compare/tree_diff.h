// The exact comparison of two node trees: both are walked from their roots
// in step, and every pair of positions where they part is yielded as a
// record.  Two trees are the same when they have one shape and the same
// partition lines; node numbers, node order, subsector numbers, bounding
// boxes and the length and sign of a partition's direction do not matter.
//
// Partition lines are compared exactly, in integer arithmetic on the raw
// 16.16 values: two nodes name the same line when their directions are
// parallel and the second point lies on the first line.  A zero direction
// names no line, so a node holding one matches nothing.
//
// Below a differing pair nothing more is compared, and two subsectors always
// match, whatever their numbers.  Each node of either tree is compared at
// most once: a node reached again (a cycle of child references, or a subtree
// shared by two parents) is one difference where the walk came back, and
// the walk takes at most 2 * min(nodes1, nodes2) + 1 pairs, however the
// references are formed.  Child indices past the node array are a finding
// of the readers' integrity check; should one reach the walk anyway, it is
// yielded as a difference and never followed.
#ifndef VARNEK_COMPARE_TREE_DIFF_H
#define VARNEK_COMPARE_TREE_DIFF_H

#include <cstdint>
#include <string>
#include <vector>

#include "compare/tree_walk.h"
#include "tree/tree.h"

namespace varnek::tree {

/// What differs at a pair (compare/tree_walk.h): Partition, NodeAgainstLeaf,
/// LeafAgainstNode, ReachedTwice or BadIndex.
using DifferenceKind = varnek::WalkFinding;
using varnek::kNoStep;
using varnek::PathStep;

struct Difference {
  DifferenceKind kind = DifferenceKind::Partition;
  Child a;  // the position in tree 1
  Child b;  // the position in tree 2
  uint32_t step = 0;  // where, in TreeDiff::steps
};

struct TreeDiff {
  std::vector<Difference> differences;  // in walk order: depth first, R before L
  std::vector<PathStep> steps;          // steps[0] is the roots
  uint32_t pairsCompared = 0;           // node pairs whose partitions were compared
};

/// True when the two nodes' partitions name one infinite line.
bool samePartitionLine(const TreeNode& a, const TreeNode& b);

/// True when the node's stored direction is canonical already: dx > 0, or
/// dx == 0 and dy > 0.  For a canonical direction child[0] is the right side.
bool isCanonicalDirection(Fixed dx, Fixed dy);

/// Walks `tree1` and `tree2` from their roots.  `diff` is cleared first; its
/// vectors keep their capacity, so one TreeDiff reused level after level
/// allocates only when a level outgrows the ones before.
void diffTrees(const Tree& tree1, const Tree& tree2, TreeDiff* diff);

/// The path of `step` as 'R'/'L' letters from the roots ('R' = the right side
/// of tree 1's node in its canonical orientation), written into `path`
/// (replaced; empty for the roots).  Steps out of range, or a parent chain
/// that does not lead back to the roots, give an empty path.
void pathOf(const TreeDiff& diff, uint32_t step, std::string* path);

/// The node that `child` names in `tree`, or null for a subsector or an index
/// out of range.
const TreeNode* nodeAt(const Tree& tree, Child child);

}  // namespace varnek::tree

#endif
