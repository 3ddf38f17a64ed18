// The two line layouts, and telling them apart.
//
// A level with a BEHAVIOR lump is Hexen.  Otherwise the lump sizes usually
// tell: THINGS and LINEDEFS are whole numbers of 10- and 14-byte records in
// DOOM and of 20- and 16-byte records in Hexen.  When the sizes fit both or
// neither, each layout is tried and the one whose lines refer to existing
// vertices and sidedefs wins.
#include <algorithm>

#include "level/level.h"

namespace varnek {

void Level::convertLineDefs(bool hexen) {
  const uint32_t recordSize = kLineDefSize[hexen ? 1 : 0];
  LumpSlot& slot = slots[kLineDefsSlot];
  const uint32_t count = slot.byteSize / recordSize;
  // Sized once and decoded in bulk; the lines of a level before are
  // overwritten, so only growth is cleared.
  if (count > lineDefs.capacity()) lineDefs.reserve(std::max<size_t>(count, 2 * lineDefs.capacity()));
  lineDefs.resize(count);
  decodeLineDefRecords(ByteSpan(lineDefBytes_.data(), size_t{count} * recordSize), hexen,
                       lineDefs.data());
  slot.elementSize = recordSize;
  slot.count = count;
}

bool Level::checkLineReferences() const {
  const uint32_t vertexCount = slots[kVertexesSlot].count;
  const uint32_t sideDefCount = slots[kSideDefsSlot].count;
  const uint32_t sectorCount = slots[kSectorsSlot].count;
  std::vector<bool> referenced(sideDefCount, false);
  for (const LineDef& line : lineDefs) {
    if (line.start >= vertexCount || line.end >= vertexCount) return false;
    for (int side : {1, 0}) {
      uint16_t sideDef = line.sideDef[side];
      if (sideDef == 0xFFFF) continue;
      if (sideDef >= sideDefCount) return false;
      referenced[sideDef] = true;
    }
  }
  for (uint32_t i = 0; i < sideDefCount; ++i) {
    if (referenced[i] && sideDefs[i].sector >= sectorCount) return false;
  }
  return true;
}

void Level::detectFormat() {
  hexenFormat = false;
  layoutUnsure = false;
  if (slots[kBehaviorSlot].found) {
    hexenFormat = true;
    return;
  }
  const uint32_t things = slots[kThingsSlot].byteSize;
  const uint32_t lines = slots[kLineDefsSlot].byteSize;
  const uint32_t doomRemainder = things % kThingSize[0] + lines % kLineDefSize[0];
  const uint32_t hexenRemainder = things % kThingSize[1] + lines % kLineDefSize[1];
  if (doomRemainder != hexenRemainder) {
    if (doomRemainder == 0) return;
    if (hexenRemainder == 0) {
      hexenFormat = true;
      return;
    }
  }
  convertLineDefs(false);
  const bool doomOk = checkLineReferences();
  convertLineDefs(true);
  const bool hexenOk = checkLineReferences();
  if (doomOk != hexenOk) {
    hexenFormat = hexenOk;
    return;
  }
  layoutUnsure = true;
}

}  // namespace varnek
