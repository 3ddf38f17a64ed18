// Measures of one tree, as data: how many records of each kind it holds,
// what the builder added to the level, and how deep and how even its shape
// is.  The renderers in render/stats_report.h turn them into text, JSON and
// CSV.
#ifndef VARNEK_TREE_TREE_STATS_H
#define VARNEK_TREE_TREE_STATS_H

#include <cstdint>

#include "tree/level_geometry.h"
#include "tree/tree.h"

namespace varnek::tree {

struct TreeStats {
  TreeFormat format = TreeFormat::Vanilla;
  uint64_t nodes = 0;
  uint64_t subsectors = 0;
  uint64_t segs = 0;
  uint64_t minisegs = 0;        // segs of no linedef (GL trees)
  // Vertices past the level's own, and (when the level's lines are known)
  // those of its own that no line ends at: a binary level's VERTEXES holds
  // the vertices where its builder split lines too.
  uint64_t addedVertices = 0;
  // Segs beyond one per linedef side: a side cut into three segs counts 2.
  uint64_t splitSegs = 0;
  uint64_t leaves = 0;          // subsector positions reached from the root
  uint64_t maxDepth = 0;        // nodes above the deepest leaf (0: the root is a leaf)
  double meanDepth = 0;         // over the leaves reached
  double idealDepth = 0;        // log2 of the subsector count; 0 for none
  // The share of nodes whose two subtrees differ in leaf count by more than
  // a factor of two (0 for a tree of no node).
  double unbalanced = 0;
  uint64_t lumpBytes = 0;       // as stored
  // What the soundness check counts within its allowance
  // (geometry/check.h), filled in by the caller that can compute it: segs
  // whose ends lie off their linedef, by at most a rounding; and leaves
  // whose exact polygon sticks out of its box.  Largest amounts in map units.
  uint64_t segsOffLineDef = 0;
  double largestOffLineDef = 0;
  uint64_t leavesOutOfBox = 0;
  double largestOutOfBox = 0;
};

/// Measures `tree`.  The walk from the root keeps its own stack and visits
/// each node once: a child index past the node array, or a node reached a
/// second time (trees that failed the integrity check), counts as a leaf
/// there, so any input ends in time linear in its size.  `level`, when not
/// null, holds the level's lines, for addedVertices.
TreeStats computeTreeStats(const Tree& tree, const LevelGeometry* level = nullptr);

}  // namespace varnek::tree

#endif
