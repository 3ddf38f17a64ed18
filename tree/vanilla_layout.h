// The on-disk layout of the binary level lumps of DOOM and Hexen: the size
// of one record of each lump, and how a 16-bit NODES child names a
// subsector.  Both commands' readers take these from here.
#ifndef VARNEK_TREE_VANILLA_LAYOUT_H
#define VARNEK_TREE_VANILLA_LAYOUT_H

#include <cstdint>

namespace varnek {

inline constexpr uint32_t kThingSize[2] = {10, 20};     // DOOM, Hexen
inline constexpr uint32_t kLineDefSize[2] = {14, 16};   // DOOM, Hexen
inline constexpr uint32_t kSideDefSize = 30;
/// The sector a sidedef faces: the u16 at this offset of its record.
inline constexpr uint32_t kSideDefSectorAt = 28;
inline constexpr uint32_t kVertexSize = 4;
inline constexpr uint32_t kSectorSize = 26;
inline constexpr uint32_t kSegSize = 12;
inline constexpr uint32_t kSubSectorSize = 4;
inline constexpr uint32_t kNodeSize = 28;

/// Where a line's right (front) sidedef stands in its LINEDEFS record
/// (DOOM, Hexen); the left one follows it.
inline constexpr uint32_t kLineDefRightSideAt[2] = {10, 12};

/// Where the fields that both commands read stand in their records: a
/// seg's end vertex (behind its start), its linedef (behind the angle) and
/// its side; a subsector's first seg (behind its seg count); a node's two
/// bounding boxes (behind x, y, dx, dy) and its two children (behind the
/// boxes), each 16 bits.
inline constexpr uint32_t kSegEndAt = 2;
inline constexpr uint32_t kSegLineDefAt = 6;
inline constexpr uint32_t kSegSideAt = 8;
inline constexpr uint32_t kSubSectorFirstAt = 2;
inline constexpr uint32_t kNodeBoxesAt = 8;
inline constexpr uint32_t kNodeChildAt = 24;

/// Bit 15 of a NODES child reference marks a subsector; the low 15 bits
/// number it.
inline constexpr uint32_t kSubSectorBit = 0x8000;
inline constexpr uint32_t kSubSectorNumberMask = 0x7FFF;

}  // namespace varnek

#endif
