// The integrity check of a decoded tree: that every reference in it lands,
// that the nodes form one tree over all subsectors, and that the segs
// describe the edges a tree of its kind may hold.
#ifndef VARNEK_TREE_INTEGRITY_H
#define VARNEK_TREE_INTEGRITY_H

#include <cstdint>

#include "tree/tree.h"

namespace varnek::tree {

/// Checks `tree` against the level's `lineCount` and adds what it finds to
/// `findings`.  Errors, each naming the record and the value:
/// - a child that is no node or subsector of the tree;
/// - from the root (rootOf), a node or subsector reached twice (a cycle or
///   a shared subtree), a node or subsector never reached; a tree without
///   nodes must have exactly one subsector;
/// - a partition without direction (dx = dy = 0);
/// - a subsector without segs, or whose segs run past the seg count;
/// - a seg vertex outside the vertices, a linedef outside the lines, a
///   miniseg (kNoLineDef) in a tree that is not `glTree`, a partner outside
///   the segs.
/// Warnings: a seg and its partner whose ends do not mirror each other; in a
/// GL tree, a subsector whose segs do not close into a loop (positions are
/// compared, not vertex numbers; glbsp writes such subsectors where a line
/// seg and a miniseg share an edge).
/// Each kind of finding is reported at most 20 times, then once more as
/// "... and N more".  Linear in the size of the tree; the walk keeps its own
/// stack, so any depth and any cycle end.
void checkIntegrity(const Tree& tree, uint32_t lineCount, bool glTree, Findings* findings);

}  // namespace varnek::tree

#endif
