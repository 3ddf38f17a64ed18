// The cross-reference checks that a level must pass before its node tree is
// walked: afterwards every index the walk follows lies inside its array.
// Only ranges are checked; whether the nodes form a tree is the walk's
// business.
#include "level/level.h"

namespace varnek {

namespace {

// The messages print counts through %d, as they always have.
int asInt(uint32_t value) { return static_cast<int>(value); }

// True when the checks of isValid find nothing, told without a message and
// without a branch per record: a valid level, the usual case, is done with
// this one pass.  Stricter than isValid in one point: it wants every
// sidedef's sector in range, not only those of sidedefs that lines refer
// to, so it can answer false for a valid level; isValid then decides.
bool passesEveryCheck(const Level& level) {
  const uint32_t vertexCount = level.slots[kVertexesSlot].count;
  const uint32_t sideDefCount = level.slots[kSideDefsSlot].count;
  const uint32_t sectorCount = level.slots[kSectorsSlot].count;
  const uint32_t lineDefCount = level.slots[kLineDefsSlot].count;
  const uint32_t segCount = level.slots[kSegsSlot].count;
  const uint32_t subSectorCount = level.slots[kSubSectorsSlot].count;
  const uint32_t nodeCount = level.slots[kNodesSlot].count;
  if (nodeCount < 2) return false;
  bool bad = false;
  for (const LineDef& line : level.lineDefs) {
    bad |= (line.start >= vertexCount) | (line.end >= vertexCount);
    for (uint16_t sideDef : line.sideDef) bad |= (sideDef != 0xFFFF) & (sideDef >= sideDefCount);
  }
  for (const SideDef& sideDef : level.sideDefs) bad |= sideDef.sector >= sectorCount;
  for (const Seg& seg : level.segs) {
    bad |= (seg.start >= vertexCount) | (seg.end >= vertexCount) | (seg.lineDef >= lineDefCount) |
           (seg.start == seg.end);
  }
  for (const SubSector& subSector : level.subSectors) {
    bad |= (subSector.first >= segCount) | (uint32_t{subSector.first} + subSector.num > segCount);
  }
  for (const Node& node : level.nodes) {
    bad |= (node.dx == 0) & (node.dy == 0);
    for (uint16_t child : node.child) {
      const uint32_t limit = (child & kSubSectorBit) ? subSectorCount : nodeCount;
      bad |= uint32_t{child & 0x7FFFu} >= limit;
    }
  }
  return !bad;
}

}  // namespace

bool Level::isValid(Output& output) const {
  if (passesEveryCheck(*this)) return true;
  // Something is wrong, or a sidedef that no line uses faces no sector:
  // the checks again, one by one, with their findings.
  bool valid = true;
  auto fault = [&](const char* format, auto... values) {
    output.print(Stream::Err, format, values...);
    valid = false;
  };
  const int vertexCount = asInt(slots[kVertexesSlot].count);
  const int sideDefCount = asInt(slots[kSideDefsSlot].count);
  const int sectorCount = asInt(slots[kSectorsSlot].count);
  const int lineDefCount = asInt(slots[kLineDefsSlot].count);
  const int segCount = asInt(slots[kSegsSlot].count);
  const int subSectorCount = asInt(slots[kSubSectorsSlot].count);
  const int nodeCount = asInt(slots[kNodesSlot].count);
  const uint32_t sideDefTotal = slots[kSideDefsSlot].count;

  std::vector<bool> referenced(sideDefTotal, false);
  for (size_t i = 0; i < lineDefs.size(); ++i) {
    const LineDef& line = lineDefs[i];
    const int index = static_cast<int>(i);
    if (line.start >= slots[kVertexesSlot].count) {
      fault("LINEDEFS[%d].%s vertex is invalid (%d/%d)\n", index, "start", int{line.start},
            vertexCount);
    }
    if (line.end >= slots[kVertexesSlot].count) {
      fault("LINEDEFS[%d].%s vertex is invalid (%d/%d)\n", index, "end", int{line.end},
            vertexCount);
    }
    for (int side : {1, 0}) {
      const uint16_t sideDef = line.sideDef[side];
      if (sideDef == 0xFFFF) continue;
      if (sideDef < sideDefTotal) {
        referenced[sideDef] = true;
      } else {
        fault("LINEDEFS[%d].sideDef[%s] is invalid (%d/%d)\n", index,
              side == 1 ? "left" : "right", int{sideDef}, sideDefCount);
      }
    }
  }

  for (size_t i = 0; i < sideDefs.size(); ++i) {
    if (referenced[i] && sideDefs[i].sector >= slots[kSectorsSlot].count) {
      fault("SIDEDEFS[%d].sector is invalid (%d/%d)\n", static_cast<int>(i),
            int{sideDefs[i].sector}, sectorCount);
    }
  }

  for (size_t i = 0; i < segs.size(); ++i) {
    const Seg& seg = segs[i];
    const int index = static_cast<int>(i);
    if (seg.start >= slots[kVertexesSlot].count) {
      fault("SEGS[%d].%s m_Vertex is invalid (%d/%d)\n", index, "start", int{seg.start},
            vertexCount);
    }
    if (seg.end >= slots[kVertexesSlot].count) {
      fault("SEGS[%d].%s m_Vertex is invalid (%d/%d)\n", index, "end", int{seg.end},
            vertexCount);
    }
    if (seg.lineDef >= slots[kLineDefsSlot].count) {
      fault("SEGS[%d].lineDef is invalid (%d/%d)\n", index, int{seg.lineDef}, lineDefCount);
    }
    if (seg.start == seg.end) fault("SEGS[%d] is zero length\n", index);
  }

  for (size_t i = 0; i < subSectors.size(); ++i) {
    const SubSector& subSector = subSectors[i];
    const int index = static_cast<int>(i);
    if (subSector.first >= slots[kSegsSlot].count) {
      fault("SSECTORS[%d].first is invalid (%d/%d)\n", index, int{subSector.first}, segCount);
    }
    if (uint32_t{subSector.first} + subSector.num > slots[kSegsSlot].count) {
      fault("SSECTORS[%d].num is invalid (%d/%d)\n", index, int{subSector.num}, segCount);
    }
  }

  // Through %s: a format without arguments is not a literal to clang.
  if (slots[kNodesSlot].count < 2) fault("%s", "NODES structure is invalid\n");
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& node = nodes[i];
    const int index = static_cast<int>(i);
    if (node.dx == 0 && node.dy == 0) fault("NODES[%d] is invalid (dx == dy == 0)\n", index);
    for (int k = 0; k < 2; ++k) {
      const uint32_t child = node.child[k];
      if (child & kSubSectorBit) {
        const uint32_t subSector = child & 0x7FFF;
        if (subSector >= slots[kSubSectorsSlot].count) {
          fault("NODES[%d].child[%d] is invalid (0x8000 | %d/%d)\n", index, k,
                static_cast<int>(subSector), subSectorCount);
        }
      } else if (child >= slots[kNodesSlot].count) {
        fault("NODES[%d].child[%d] is invalid (%d/%d)\n", index, k, static_cast<int>(child),
              nodeCount);
      }
    }
  }
  return valid;
}

}  // namespace varnek
