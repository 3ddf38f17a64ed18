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

#include <cstdint>

#include "common/byte_reader.h"
#include "tree/level_index.h"

namespace varnek::tree {

/// What the rule looks at.  `sectorOfSide(context, k)` is the sector of
/// sidedef k < sideDefCount.
struct LineLayoutFacts {
  bool behavior = false;
  uint64_t thingBytes = 0;
  ByteSpan lineDefs;  // the LINEDEFS lump as held
  uint32_t vertexCount = 0;
  uint32_t sideDefCount = 0;
  uint32_t sectorCount = 0;
  const void* context = nullptr;
  uint32_t (*sectorOfSide)(const void* context, uint32_t side) = nullptr;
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
