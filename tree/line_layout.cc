#include "tree/line_layout.h"

#include <vector>

#include "tree/vanilla_layout.h"

namespace varnek::tree {
namespace {

constexpr uint16_t kNoSideDef = 0xFFFF;

// Whether every line of `facts.lineDefs` in the layout names existing
// vertices and sidedefs, and every sidedef so named an existing sector.
bool lineReferencesHold(const LineLayoutFacts& facts, bool hexen) {
  const size_t recordSize = kLineDefSize[hexen];
  const size_t count = facts.lineDefs.size() / recordSize;
  std::vector<bool> referenced(facts.sideDefCount, false);
  for (size_t k = 0; k < count; ++k) {
    ByteReader line(facts.lineDefs.subspan(k * recordSize, recordSize));
    uint16_t start = 0, end = 0, right = 0, left = 0;
    line.u16(&start);
    line.u16(&end);
    line.skip(kLineDefRightSideAt[hexen] - 4);
    line.u16(&right);
    line.u16(&left);
    if (start >= facts.vertexCount || end >= facts.vertexCount) return false;
    for (uint16_t side : {left, right}) {
      if (side == kNoSideDef) continue;
      if (side >= facts.sideDefCount) return false;
      referenced[side] = true;
    }
  }
  for (uint32_t k = 0; k < facts.sideDefCount; ++k) {
    if (referenced[k] && facts.sectorOfSide(facts.context, k) >= facts.sectorCount) return false;
  }
  return true;
}

uint32_t sectorInBytes(const void* context, uint32_t side) {
  const std::vector<uint8_t>& sides = *static_cast<const std::vector<uint8_t>*>(context);
  ByteReader reader(ByteSpan(sides).subspan(size_t{side} * kSideDefSize + kSideDefSectorAt, 2));
  uint16_t sector = 0;
  reader.u16(&sector);
  return sector;
}

uint64_t heldSize(const LumpRef& ref) { return ref.present() ? ref.wad->heldSize(*ref.entry) : 0; }

}  // namespace

bool lineLayoutBySizes(bool behavior, uint64_t thingBytes, uint64_t lineDefBytes, bool* hexen) {
  if (behavior) {
    *hexen = true;
    return true;
  }
  const uint64_t doomRemainder = thingBytes % kThingSize[0] + lineDefBytes % kLineDefSize[0];
  const uint64_t hexenRemainder = thingBytes % kThingSize[1] + lineDefBytes % kLineDefSize[1];
  if (doomRemainder == hexenRemainder || (doomRemainder != 0 && hexenRemainder != 0)) return false;
  *hexen = doomRemainder != 0;
  return true;
}

LineLayout decideLineLayout(const LineLayoutFacts& facts) {
  LineLayout layout;
  if (lineLayoutBySizes(facts.behavior, facts.thingBytes, facts.lineDefs.size(), &layout.hexen)) return layout;
  const bool doomOk = lineReferencesHold(facts, false);
  const bool hexenOk = lineReferencesHold(facts, true);
  if (doomOk != hexenOk) {
    layout.hexen = hexenOk;
  } else {
    layout.unsure = true;
  }
  return layout;
}

bool levelLinesAreHexen(const LevelRef& level) {
  const LumpRef& lines = level.lump(LumpRole::LineDefs);
  bool hexen = false;
  if (lineLayoutBySizes(level.lump(LumpRole::Behavior).present(), heldSize(level.lump(LumpRole::Things)),
                        heldSize(lines), &hexen)) {
    return hexen;
  }
  std::vector<uint8_t> lineBytes, sideBytes;
  readLumpOf(lines, &lineBytes);
  readLumpOf(level.lump(LumpRole::SideDefs), &sideBytes);
  LineLayoutFacts facts;
  facts.thingBytes = heldSize(level.lump(LumpRole::Things));
  facts.lineDefs = ByteSpan(lineBytes);
  // Counts of whole records, bounded by the file's size.
  facts.vertexCount = static_cast<uint32_t>(heldSize(level.lump(LumpRole::Vertexes)) / kVertexSize);
  facts.sideDefCount = static_cast<uint32_t>(sideBytes.size() / kSideDefSize);
  facts.sectorCount = static_cast<uint32_t>(heldSize(level.lump(LumpRole::Sectors)) / kSectorSize);
  facts.context = &sideBytes;
  facts.sectorOfSide = sectorInBytes;
  return decideLineLayout(facts).hexen;
}

}  // namespace varnek::tree
