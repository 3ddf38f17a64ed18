// The SVG picture of `varnek-tree draw`: a level's lines, its tree's
// partition lines, and with two builds the regions where their trees
// differ, with a legend below the map.
//
// Map y grows upwards, picture y downwards; the map is scaled to fit
// kPictureSize pixels on its longer side, kPictureMargin pixels inside the
// picture's edges, and the legend takes kLegendHeight pixels below it.
// Colours:
//   one-sided lines #202020, two-sided lines #a8a8a8;
//   partitions of one build #1f5fd0;
//   with two builds: partitions outside the differing subtrees #909090
//   (grey), inside them the first build's #1f5fd0 and the second's
//   #d03010; the differing regions filled #ffe9a0: the first build's
//   leaves without an identical leaf in the second or, compared by trees
//   alone, the differing subtrees' regions.
// Partitions are 3.5 pixels wide at the root, thinning by 0.25 per level
// to 0.75.
#ifndef VARNEK_RENDER_SVG_PICTURE_H
#define VARNEK_RENDER_SVG_PICTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/regions.h"

namespace varnek::render {

inline constexpr double kPictureSize = 1000;
inline constexpr double kPictureMargin = 10;
inline constexpr double kLegendHeight = 64;
// A second row of keys, for the findings of a picture of two builds.
inline constexpr double kKeyRowHeight = 20;

enum class PartitionLayer : uint8_t {
  Only,     // the one build's tree
  Same,     // both trees, outside the differing subtrees
  First,    // the first build's, inside a differing subtree
  Second,   // the second build's, inside a differing subtree
};

struct PictureLine {
  geometry::Point a, b;
  bool twoSided = false;
};

struct PicturePartition {
  geometry::Point a, b;
  uint32_t depth = 0;
  PartitionLayer layer = PartitionLayer::Only;
};

struct Picture {
  geometry::Bounds bounds;  // the map's, in map units
  std::vector<PictureLine> lines;
  std::vector<PicturePartition> partitions;  // drawn in order
  std::vector<geometry::Polygon> differing;  // regions filled
  std::string level;
  std::vector<std::string> sets;  // one or two display names
  uint64_t differences = 0;       // with two sets
  // With two sets, compared by their leaves: `differing` holds the first
  // build's leaves that have no identical leaf in the second, and `share`
  // the part of its area in identical leaves ("41.27%").
  bool byLeaves = false;
  std::string share;
  // With --check: outlines of the subsectors and boxes of the nodes with
  // findings, and how many of each there are.
  bool check = false;
  std::vector<geometry::Polygon> flaggedLeaves;
  std::vector<geometry::Polygon> flaggedBoxes;
  uint64_t flaggedSubsectors = 0, flaggedNodes = 0, findings = 0;
  bool partial = false;  // partitions or differing regions left out for a hostile tree's size
};

/// Where map points land in the picture.
struct PictureFrame {
  double scale = 1;  // pixels per map unit
  double left = 0, top = 0;  // map coordinates of the drawing area's top left
  double width = 0, height = 0;  // of the whole picture, legend included
};

PictureFrame frameOf(const geometry::Bounds& bounds);
/// The frame of `picture` itself: its map's, with a second row of keys
/// below the legend when it shows findings and two builds.
PictureFrame pictureFrameOf(const Picture& picture);
geometry::Point toPicture(const PictureFrame& frame, geometry::Point point);

/// Appends the SVG document.  Names are escaped for XML; bytes that are
/// not printable ASCII are written as '?'.
void writeSvg(const Picture& picture, std::string* out);

}  // namespace varnek::render

#endif
