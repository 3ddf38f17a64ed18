// The two line layouts: the lines converted in one, their references
// checked, and the layout told by tree/line_layout.h's rule.
#include <algorithm>

#include "level/level.h"
#include "tree/line_layout.h"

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
  // The rule of tree/line_layout.h, over the lumps as this level holds them.
  tree::LineLayoutFacts facts;
  facts.behavior = slots[kBehaviorSlot].found;
  facts.thingBytes = slots[kThingsSlot].byteSize;
  facts.lineDefs = ByteSpan(lineDefBytes_.data(), std::min<size_t>(slots[kLineDefsSlot].byteSize, lineDefBytes_.size()));
  facts.vertexCount = slots[kVertexesSlot].count;
  facts.sideDefCount = slots[kSideDefsSlot].count;
  facts.sectorCount = slots[kSectorsSlot].count;
  facts.context = &sideDefs;
  facts.sectorOfSide = [](const void* context, uint32_t side) -> uint32_t {
    return (*static_cast<const std::vector<SideDef>*>(context))[side].sector;
  };
  const tree::LineLayout layout = tree::decideLineLayout(facts);
  hexenFormat = layout.hexen;
  layoutUnsure = layout.unsure;
}

}  // namespace varnek
