// The two line layouts: the lines converted in one, their references
// checked, and the layout told by tree/line_layout.h's rule.
#include <algorithm>
#include <cstddef>

#include "tree/classic_level.h"
#include "tree/line_layout.h"

namespace varnek {

void Level::convertLineDefs(bool hexen) {
  const uint32_t recordSize = kLineDefSize[hexen ? 1 : 0];
  LumpSlot& lines = slot(LumpRole::LineDefs);
  const uint32_t count = lines.byteSize / recordSize;
  // Sized once and decoded in bulk; the lines of a level before are
  // overwritten, so only growth is cleared.
  if (count > lineDefs.capacity()) lineDefs.reserve(std::max<size_t>(count, 2 * lineDefs.capacity()));
  lineDefs.resize(count);
  decodeLineDefRecords(ByteSpan(lineDefBytes_.data(), size_t{count} * recordSize), hexen,
                       lineDefs.data());
  lines.elementSize = recordSize;
  lines.count = count;
}

tree::LineReferenceCounts Level::lineReferenceCounts() const {
  tree::LineReferenceCounts counts;
  counts.vertexCount = slot(LumpRole::Vertexes).count;
  counts.sideDefCount = slot(LumpRole::SideDefs).count;
  counts.sectorCount = slot(LumpRole::Sectors).count;
  counts.context = &sideDefs;
  counts.sectorOfSide = [](const void* context, uint32_t side) -> uint32_t {
    return (*static_cast<const std::vector<SideDef>*>(context))[side].sector;
  };
  return counts;
}

bool Level::checkLineReferences() const {
  const auto lineAt = [&](size_t k, uint16_t* start, uint16_t* end, uint16_t* right, uint16_t* left) {
    const LineDef& line = lineDefs[k];
    *start = line.start;
    *end = line.end;
    *right = line.sideDef[0];
    *left = line.sideDef[1];
  };
  return tree::lineReferencesHold(lineDefs.size(), lineAt, lineReferenceCounts());
}

void Level::detectFormat() {
  // The rule of tree/line_layout.h, over the lumps as this level holds them.
  tree::LineLayoutFacts facts;
  facts.behavior = slot(LumpRole::Behavior).found;
  facts.thingBytes = slot(LumpRole::Things).byteSize;
  facts.lineDefs = ByteSpan(lineDefBytes_.data(), std::min<size_t>(slot(LumpRole::LineDefs).byteSize, lineDefBytes_.size()));
  static_cast<tree::LineReferenceCounts&>(facts) = lineReferenceCounts();
  const tree::LineLayout layout = tree::decideLineLayout(facts);
  hexenFormat = layout.hexen;
  layoutUnsure = layout.unsure;
}

}  // namespace varnek
