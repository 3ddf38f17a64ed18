// The exact polygon of every subsector of a tree: the level's bounds cut by
// the partitions on the path from the root (the leaf's region), then by the
// half-plane that each of its segs with a linedef faces.
//
// A polygon is kept as the lines of its edges, in counter-clockwise order
// (its inside on the left of each), corners implicit: corner k is where
// edge k - 1 meets edge k.  Every decision is exact (geometry/exact.h), and
// a polygon has no repeated corner and no corner between two collinear
// edges, so that one point set has one list of edges up to rotation.  A
// leaf whose polygon has no area is empty: no edges.
//
//   LevelLines lines;
//   levelLinesFrom(levelGeometry, &lines);
//   LeafPolygons polygons;
//   if (computeLeafPolygons(tree, lines, &polygons)) {
//     for (uint32_t s = 0; s < polygons.leaves.size(); ++s) ... leafCorner(polygons, s, k) ...
//   }
#ifndef VARNEK_GEOMETRY_LEAF_POLYGONS_H
#define VARNEK_GEOMETRY_LEAF_POLYGONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/exact.h"
#include "geometry/point.h"
#include "tree/level_geometry.h"
#include "tree/tree.h"

namespace varnek::geometry {

/// What of a level the polygons need: each line's ends by the number segs
/// name it by, and the level's bounds.
struct LevelLines {
  struct Line {
    tree::TreeVertex v1, v2;
    bool known = false;  // false: the line's record names no vertex, or is missing
  };
  std::vector<Line> lines;  // by line number
  // The smallest rectangle holding every end of every known line (raw 16.16).
  bool hasBounds = false;
  tree::Fixed left = 0, bottom = 0, right = 0, top = 0;
};

/// The lines and bounds of a level read by tree/level_geometry.h.
void levelLinesFrom(const tree::LevelGeometry& geometry, LevelLines* lines);

enum class PolygonStatus : uint8_t {
  Ok,
  NoBounds,     // the level has no line, so no bounds
  BadTree,      // the tree's references do not hold (it fails the integrity check)
  BadSeg,       // a seg names a line the level lacks, or a side that is neither 0 nor 1
  OverBudget,   // the tree asks for more than kPolygonBudget corners
};

/// The most corner steps one tree may take: each cut of a polygon costs its
/// corners.  Real trees take a few hundred thousand; a hostile one (a
/// chain 30000 deep whose cuts each add a corner) would take billions.
inline constexpr uint64_t kPolygonBudget = uint64_t{1} << 25;

struct LeafPolygon {
  uint32_t firstEdge = 0;  // in LeafPolygons::edges
  uint32_t edgeCount = 0;  // 0 for an empty polygon; else at least 3
  double area = 0;         // in map units squared, rounded (geometry/area.h is exact)
  uint32_t start = 0;      // the edge whose line has the least key: where its canonical order starts
  uint64_t hash = 0;       // polygonHash
  bool empty() const { return edgeCount == 0; }
};

struct LeafPolygons {
  PolygonStatus status = PolygonStatus::Ok;
  std::string problem;  // for a status other than Ok: what and where, one line
  std::vector<ExactLine> lines;  // every line an edge lies on
  std::vector<LineKey> keys;     // keys[k] = keyOf(lines[k])
  std::vector<uint64_t> hashes;  // hashes[k] = hashOf(keys[k])
  std::vector<uint32_t> edges;   // indices into lines, each polygon's in a run
  std::vector<LeafPolygon> leaves;  // by subsector number; empty unless Ok
  uint64_t segsOnPointLines = 0;    // segs whose line has both ends at one point: they bound nothing
  uint64_t work = 0;                // corner steps taken
};

/// Computes the polygon of every subsector of `tree` into `polygons`
/// (replaced; its vectors keep their room).  False, with no leaves and the
/// status and problem set, when the level has no bounds, the tree does not
/// hold together (a child out of range, a node or subsector reached twice),
/// a seg names a line that `lines` does not know or a side other than 0 and
/// 1, or the work passes kPolygonBudget.  Minisegs (no linedef) add nothing.
/// Linear in the nodes times the depth, plus the segs times their leaves'
/// corners; the walk keeps its own stack.
bool computeLeafPolygons(const tree::Tree& tree, const LevelLines& lines, LeafPolygons* polygons);

/// The number of corners of `leaf`'s polygon (as many as edges).
inline uint32_t cornerCount(const LeafPolygons& polygons, uint32_t leaf) {
  return polygons.leaves[leaf].edgeCount;
}

/// The line of edge k of `leaf`; edge k runs from corner k to corner k + 1.
inline const ExactLine& edgeLine(const LeafPolygons& polygons, uint32_t leaf, uint32_t k) {
  return polygons.lines[polygons.edges[polygons.leaves[leaf].firstEdge + k]];
}

/// Corner k of `leaf`, exactly: where edge k - 1 meets edge k.
ExactPoint leafCorner(const LeafPolygons& polygons, uint32_t leaf, uint32_t k);

/// Every corner of `leaf` in map units, rounded to doubles, in order
/// (`corners` replaced): for drawing.
void leafCornersApprox(const LeafPolygons& polygons, uint32_t leaf, std::vector<Point>* corners);

/// True when leaves a of `pa` and b of `pb` have the same point set: both
/// not empty, with the same edge lines in the same cyclic order.
bool samePolygon(const LeafPolygons& pa, uint32_t a, const LeafPolygons& pb, uint32_t b);

/// A total order of non-empty polygons by their canonical edges: -1, 0 or
/// +1, and 0 exactly when samePolygon holds.
int comparePolygons(const LeafPolygons& pa, uint32_t a, const LeafPolygons& pb, uint32_t b);

/// A hash of `leaf`'s point set, the same for every two polygons that
/// samePolygon finds equal (0 for an empty one).
inline uint64_t polygonHash(const LeafPolygons& polygons, uint32_t leaf) { return polygons.leaves[leaf].hash; }

/// "no bounds", "bad tree", ...: for reports.
const char* polygonStatusName(PolygonStatus status);

}  // namespace varnek::geometry

#endif
