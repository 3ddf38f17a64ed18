// The regions of a BSP tree's nodes: each node splits the convex region
// that the partitions above it cut out of the level's bounds, and its
// partition line is drawn as the chord of that region.
//
// Arithmetic is in double on map units (a 16.16 value v is v / 65536,
// exact in a double).  A point counts as on a partition line when its
// distance from it is at most kOnLineTolerance map units; such points
// belong to both sides, so that regions that meet at a line share the
// points on it and no sliver is lost or made up by rounding.
#ifndef VARNEK_GEOMETRY_REGIONS_H
#define VARNEK_GEOMETRY_REGIONS_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "geometry/point.h"
#include "tree/tree.h"

namespace varnek::geometry {

inline constexpr double kOnLineTolerance = 1.0 / 4096;

/// A convex polygon, its corners in order; empty for no region.
using Polygon = std::vector<Point>;

/// The rectangle of `bounds` as a polygon.
Polygon boundsPolygon(const Bounds& bounds);

/// The part of `region` on side `side` of `node`'s line: 0 is child[0]'s
/// side (the right of the stored direction), 1 child[1]'s.  A node of zero
/// direction names no line and leaves the region whole on both sides.
Polygon clipToSide(const Polygon& region, const tree::TreeNode& node, int side);

/// The part of `node`'s line inside `region`, as its two ends; false when
/// the line misses the region (or has zero direction).
bool chordOf(const Polygon& region, const tree::TreeNode& node, Point* a, Point* b);

struct PartitionSegment {
  uint32_t node = 0;   // its index in the tree
  uint32_t depth = 0;  // 0 for the root
  Point a, b;
  bool marked = false;  // in the subtree of a node that `marks` holds
};

struct RegionWalk {
  std::vector<PartitionSegment> segments;  // in walk order, parents before children
  bool complete = true;  // false when the work budget ran out (hostile trees)
};

/// Walks `tree` from the root through the nodes of depth below `maxDepth`,
/// each node once, and gives the chord of each node's partition that meets
/// its region.  `marks`, when not null, holds a byte per node: segments in
/// the subtree of a node whose byte is not 0 are marked.  Each region has at
/// most as many corners as cuts above it plus four; the walk stops, not
/// complete, once it has handled kRegionBudget corners in all.
inline constexpr uint64_t kRegionBudget = uint64_t{1} << 26;
RegionWalk walkRegions(const tree::Tree& tree, const Bounds& bounds, uint32_t maxDepth,
                       const std::vector<uint8_t>* marks);

/// The region of the position that `path` reaches in `tree`: one child
/// number per node from the root, '0' for child[0] (the right of the stored
/// direction) and '1' for child[1].  False when the path leaves the tree.
bool regionOfPath(const tree::Tree& tree, const Bounds& bounds, std::string_view path, Polygon* region);

}  // namespace varnek::geometry

#endif
