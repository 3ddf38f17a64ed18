// varnek's validation of a level: the cross references it checks before
// the node tree is walked, so that every index the walk follows lies inside
// its array.  Only ranges are checked; whether the nodes form a tree is the
// walk's business.  The faults are data, found in the order of the lumps and
// their records; render/classic_validation.h writes them as varnek's texts.
//
// These are not tree/integrity.h's checks: varnek checks the lines, the
// sidedefs and the segs' vertices of the level too, with 16-bit counts of
// the lumps as read, and never whether the tree reaches every node.
#ifndef VARNEK_TREE_CLASSIC_VALIDATION_H
#define VARNEK_TREE_CLASSIC_VALIDATION_H

#include <cstdint>

#include "tree/classic_level.h"

namespace varnek {

/// What a cross-reference check found wrong, by record.
enum class LevelFaultKind : uint8_t {
  LineVertex,          // LINEDEFS[index]'s start (part 0) or end (1) vertex
  LineSideDef,         // LINEDEFS[index]'s right (part 0) or left (1) sidedef
  SideDefSector,       // SIDEDEFS[index], used by a line, faces no sector
  SegVertex,           // SEGS[index]'s start (part 0) or end (1) vertex
  SegLineDef,          // SEGS[index]'s linedef
  SegZeroLength,       // SEGS[index] starts where it ends
  SubSectorFirst,      // SSECTORS[index]'s first seg
  SubSectorNum,        // SSECTORS[index]'s segs run past SEGS
  NodesStructure,      // fewer than two nodes
  NodeDirection,       // NODES[index] has dx == dy == 0
  NodeSubSectorChild,  // NODES[index].child[part] names a subsector past SSECTORS
  NodeChild,           // NODES[index].child[part] names a node past NODES
};

/// One fault: the record, the value that is out of range and the count of
/// the lump it points into, as the 16-bit fields and 32-bit counts read.
struct LevelFault {
  LevelFaultKind kind = LevelFaultKind::NodesStructure;
  uint8_t part = 0;
  int32_t index = 0;
  int32_t value = 0;
  int32_t count = 0;
};

/// Takes each fault as the checks find it.
struct LevelFaultSink {
  void* context = nullptr;
  void (*take)(void* context, const LevelFault& fault) = nullptr;
};

/// Checks every cross reference of `level` and hands one record per fault
/// to `sink` as it is found, in the order of the lumps and their records:
/// a hostile level can hold millions.  True when there was none.
bool findClassicFaults(const Level& level, LevelFaultSink sink);

}  // namespace varnek

#endif
