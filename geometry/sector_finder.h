// The sector that holds a point: cast a ray from the point towards +x, take
// the first linedef it meets, and the sector of that linedef's side that
// faces the point.  A ray through a line's end counts for the line whose
// other end lies above the ray (so that a ray through a vertex meets one
// of the two lines there, not both or neither); lines along the ray count
// for nothing.  Where several lines meet the ray at one point (lines going
// up from one vertex), the ray meets first the one leaning farthest left:
// the one a ray just above it would meet.  Exact: the point is a rational, every comparison integer.
#ifndef VARNEK_GEOMETRY_SECTOR_FINDER_H
#define VARNEK_GEOMETRY_SECTOR_FINDER_H

#include <cstdint>
#include <vector>

#include "geometry/exact.h"
#include "tree/tree.h"

namespace varnek::geometry {

inline constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

/// A linedef as the check reads it.
struct SectorLine {
  bool present = false;   // false: the level names no such line, or its ends no vertex
  tree::TreeVertex a, b;  // v1 and v2
  uint32_t sector[2] = {kNoIndex, kNoIndex};  // the sectors its front and back face
};

/// A line listed in a band: its extent in raw units, so that a ray rules
/// out most of its band by comparisons alone.
struct BandLine {
  int32_t lowY, highY, minX, maxX;
  uint32_t line;
};

/// The lines sorted into horizontal bands, so that a ray meets only the
/// lines of its band; in a band by their least x, so that a ray stops at
/// the first line that lies wholly beyond a line it surely meets.
struct SectorFinder {
  std::vector<SectorLine> lines;
  int64_t bottom = 0, bandHeight = 1;  // raw units
  std::vector<uint32_t> bandStart;     // bands + 1 offsets into bandLines
  std::vector<BandLine> bandLines;
};

/// Sorts `lines` (by line number) into `finder` (replaced).  Bands are
/// about as many as the lines; a line that crosses many bands is listed in
/// each, up to a total of a few times the lines, beyond which bands are
/// made fewer.
void buildSectorFinder(const std::vector<SectorLine>& lines, SectorFinder* finder);

/// The sector at `point` (raw units): the sector of the side facing it of
/// the first line its ray meets, kNoIndex when it meets none or that side
/// names no sector.  `line`, when not null, receives the line met (or kNoIndex).
/// The point's coordinates must stay below 2^231 and its denominator below
/// 2^200 in magnitude.
/// `work`, when not null, has the number of lines looked at added.
uint32_t sectorAt(const SectorFinder& finder, const ExactPoint& point, uint32_t* line = nullptr,
                  uint64_t* work = nullptr);

}  // namespace varnek::geometry

#endif
