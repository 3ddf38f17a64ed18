/*
 * Decides whether a binary level's LINEDEFS are in DOOM's or Hexen's layout. BEHAVIOR and the
 * remainders of the lump sizes are tried first, since they need no lump contents. Only when they
 * settle nothing are the lines read at both strides and their references checked. The sidedef
 * bytes stay in a vector owned by levelLinesAreHexen and reach the sector lookup through the
 * context pointer, so that vector must outlive the decision.
 */
#include "tree/line_layout.h"

#include <vector>

#include "tree/vanilla_layout.h"

namespace varnek::tree {
namespace {

// Whether every line of `facts.lineDefs` in the layout names existing
// vertices and sidedefs, and every sidedef so named an existing sector.
bool lineBytesReferencesHold(const LineLayoutFacts& facts, bool hexen) {
  const size_t recordSize = kLineDefSize[hexen];
  const auto lineAt = [&](size_t k, uint16_t* start, uint16_t* end, uint16_t* right, uint16_t* left) {
    ByteReader line(facts.lineDefs.subspan(k * recordSize, recordSize));
    line.u16(start);
    line.u16(end);
    // The two vertex numbers have taken 4 bytes, and the offset counts from the record's start.
    // With the right sidedef at 10 or 12, this skips 6 or 8.
    line.skip(kLineDefRightSideAt[hexen] - 4);
    line.u16(right);
    line.u16(left);
  };
  return lineReferencesHold(facts.lineDefs.size() / recordSize, lineAt, facts);
}

uint32_t sectorInBytes(const void* context, uint32_t side) {
  const std::vector<uint8_t>& sides = *static_cast<const std::vector<uint8_t>*>(context);
  // Needs a side below the count of whole records; lineReferencesHold asks only about sides it has
  // already bounded.
  ByteReader reader(ByteSpan(sides).subspan(size_t{side} * kSideDefSize + kSideDefSectorAt, 2));
  uint16_t sector = 0;
  reader.u16(&sector);
  return sector;
}

// An absent lump counts as empty, which leaves no remainder in either layout.
uint64_t heldSize(const LumpRef& ref) { return ref.present() ? ref.wad->heldSize(*ref.entry) : 0; }

}  // namespace

bool lineLayoutBySizes(bool behavior, uint64_t thingBytes, uint64_t lineDefBytes, bool* hexen) {
  if (behavior) {
    *hexen = true;
    return true;
  }
  const uint64_t doomRemainder = thingBytes % kThingSize[0] + lineDefBytes % kLineDefSize[0];
  const uint64_t hexenRemainder = thingBytes % kThingSize[1] + lineDefBytes % kLineDefSize[1];
  // Exactly one sum must be zero. THINGS of 30 and LINEDEFS of 42 give 0 for DOOM and 10 + 10 for
  // Hexen, so DOOM wins.
  if (doomRemainder == hexenRemainder || (doomRemainder != 0 && hexenRemainder != 0)) return false;
  *hexen = doomRemainder != 0;
  return true;
}

LineLayout decideLineLayout(const LineLayoutFacts& facts) {
  LineLayout layout;
  if (lineLayoutBySizes(facts.behavior, facts.thingBytes, facts.lineDefs.size(), &layout.hexen)) return layout;
  const bool doomOk = lineBytesReferencesHold(facts, false);
  const bool hexenOk = lineBytesReferencesHold(facts, true);
  if (doomOk != hexenOk) {
    layout.hexen = hexenOk;
  } else {
    // The size rule left hexen false, so DOOM's layout stands.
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
  // Counted from the bytes read, so that sectorInBytes stays inside them.
  facts.sideDefCount = static_cast<uint32_t>(sideBytes.size() / kSideDefSize);
  facts.sectorCount = static_cast<uint32_t>(heldSize(level.lump(LumpRole::Sectors)) / kSectorSize);
  facts.context = &sideBytes;
  facts.sectorOfSide = sectorInBytes;
  return decideLineLayout(facts).hexen;
}

}  // namespace varnek::tree
