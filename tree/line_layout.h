// Which of the two LINEDEFS layouts a binary level uses, DOOM's (14-byte
// records, THINGS of 10) or Hexen's (16 and 20).
//
// A level with a BEHAVIOR lump is Hexen.  Otherwise the lump sizes usually
// tell: THINGS and LINEDEFS are whole numbers of records in one layout only.
// When the sizes fit both or neither, each layout is tried and the one whose
// lines refer only to existing vertices and sidedefs, and those sidedefs only
// to existing sectors, wins.  Some Hexen-format maps for ports ship without
// BEHAVIOR; taking BEHAVIOR alone would read their lines at the wrong stride.
#ifndef VARNEK_TREE_LINE_LAYOUT_H
#define VARNEK_TREE_LINE_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_reader.h"
#include "tree/level_index.h"

namespace varnek::tree {

/// What a level's lines may refer to.  `sectorOfSide(context, k)` is the
/// sector of sidedef k < sideDefCount.
struct LineReferenceCounts {
  uint32_t vertexCount = 0;
  uint32_t sideDefCount = 0;
  uint32_t sectorCount = 0;
  const void* context = nullptr;
  uint32_t (*sectorOfSide)(const void* context, uint32_t side) = nullptr;
};

/// The trial of a layout: whether each of `lineCount` lines, as
/// `lineAt(k, &start, &end, &right, &left)` gives it, names existing
/// vertices and sidedefs (0xFFFF: none), and every sidedef so named an
/// existing sector.  The lines come as the caller holds them: bytes in one
/// layout here, decoded records in varnek's level.
template <class LineAt>
bool lineReferencesHold(size_t lineCount, LineAt lineAt, const LineReferenceCounts& counts) {
  constexpr uint16_t kNoSideDef = 0xFFFF;
  std::vector<bool> referenced(counts.sideDefCount, false);
  for (size_t k = 0; k < lineCount; ++k) {
    uint16_t start = 0, end = 0, right = 0, left = 0;
    lineAt(k, &start, &end, &right, &left);
    if (start >= counts.vertexCount || end >= counts.vertexCount) return false;
    for (uint16_t side : {left, right}) {
      if (side == kNoSideDef) continue;
      if (side >= counts.sideDefCount) return false;
      referenced[side] = true;
    }
  }
  for (uint32_t k = 0; k < counts.sideDefCount; ++k) {
    if (referenced[k] && counts.sectorOfSide(counts.context, k) >= counts.sectorCount) return false;
  }
  return true;
}

/// What the rule looks at: the sizes, the lines as bytes, and what they may
/// refer to.
struct LineLayoutFacts : LineReferenceCounts {
  bool behavior = false;
  uint64_t thingBytes = 0;
  ByteSpan lineDefs;  // the LINEDEFS lump as held
};

struct LineLayout {
  bool hexen = false;
  bool unsure = false;  // neither layout fit better: DOOM's is taken
};

/// Whether the sizes alone decide, and how: false when the trial is needed.
/// BEHAVIOR counts as a size rule here.
bool lineLayoutBySizes(bool behavior, uint64_t thingBytes, uint64_t lineDefBytes, bool* hexen);

/// The rule on `facts`; the trial reads only the lines' vertex and sidedef
/// numbers.
LineLayout decideLineLayout(const LineLayoutFacts& facts);

/// The rule on a binary level of an index: the sizes first, the lumps read
/// only when a trial is needed.
bool levelLinesAreHexen(const LevelRef& level);

}  // namespace varnek::tree

#endif
