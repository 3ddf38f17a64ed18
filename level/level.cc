#include "level/level.h"

#include <cstring>

#include "common/bytes.h"
#include "wad/names.h"

namespace varnek {

namespace {

// The lump names in slot order; slot 0 is looked up by the level's own name.
constexpr const char* kSlotLumpNames[kSlotCount] = {
    nullptr, "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS",
    "SEGS",  "SSECTORS", "NODES",  "REJECT",   "BLOCKMAP", "BEHAVIOR"};

constexpr uint32_t kSlotElementSizes[kSlotCount] = {
    1, 1, 1, kSideDefSize, kVertexSize, kSectorSize, kSegSize, kSubSectorSize, kNodeSize, 1, 1, 1};

// The lumps whose records are read; of the others only the size and the
// presence count, so their bytes are never read.
bool recordsAreRead(int slot) {
  return slot == kLineDefsSlot || slot == kSideDefsSlot || slot == kSegsSlot ||
         slot == kSubSectorsSlot || slot == kNodesSlot;
}

// A level's lumps are the entries up to eleven places after its marker.
constexpr uint64_t kLevelRange = 11;

template <typename Record, typename Decode>
void decodeRecords(const std::vector<uint8_t>& bytes, uint32_t recordSize,
                   std::vector<Record>* records, Decode decode) {
  records->resize(bytes.size() / recordSize);
  for (size_t i = 0; i < records->size(); ++i) {
    decode(bytes.data() + i * recordSize, &(*records)[i]);
  }
}

}  // namespace

Level::Level(WadFile* levelWad, const char* levelName, Output& output, LevelStorage* storage)
    : wad(levelWad), storage_(storage) {
  if (storage_ != nullptr) swapStorage(*storage_);
  for (int i = 0; i < kSlotCount; ++i) slots[i].elementSize = kSlotElementSizes[i];
  for (int i = 0; i < 8 && levelName[i] != '\0'; ++i) {
    char c = levelName[i];
    name[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  load(output);
}

Level::~Level() {
  if (storage_ == nullptr) return;
  // Handed back empty, with the memory kept for the next level.
  lumpBytes_.clear();
  lineDefBytes_.clear();
  lineDefs.clear();
  sideDefs.clear();
  segs.clear();
  subSectors.clear();
  nodes.clear();
  swapStorage(*storage_);
}

void Level::swapStorage(LevelStorage& storage) {
  lumpBytes_.swap(storage.lumpBytes);
  lineDefBytes_.swap(storage.lineDefBytes);
  lineDefs.swap(storage.lineDefs);
  sideDefs.swap(storage.sideDefs);
  segs.swap(storage.segs);
  subSectors.swap(storage.subSectors);
  nodes.swap(storage.nodes);
}

void Level::load(Output& output) {
  if (wad == nullptr) return;
  const LumpEntry* marker = wad->findFirst(name);
  if (marker == nullptr) return;

  // The range is sized from the whole directory, not from the entries that
  // follow the marker: near the end of a large directory it can run past the
  // end, and then nothing is found in it, not even the marker.
  const uint64_t lumpCount = wad->directory.size();
  const uint64_t from = *wad->positionOf(marker);
  const uint64_t to = from + (lumpCount - 1 < kLevelRange ? lumpCount - 1 : kLevelRange);

  std::vector<uint8_t>& bytes = lumpBytes_;
  for (int i = 0; i < kSlotCount; ++i) {
    const LumpEntry* entry = findLump(from, *wad, to, i == kMarkerSlot ? name : kSlotLumpNames[i]);
    if (entry == nullptr) continue;
    LumpSlot& slot = slots[i];
    slot.found = true;
    if (!recordsAreRead(i)) {
      slot.byteSize = wad->heldSize(*entry);
      slot.count = slot.byteSize / slot.elementSize;
      continue;
    }
    readLump(entry, *wad, false, &bytes);
    slot.byteSize = static_cast<uint32_t>(bytes.size());
    slot.count = slot.byteSize / slot.elementSize;
    switch (i) {
      case kLineDefsSlot:
        lineDefBytes_.swap(bytes);
        break;
      case kSideDefsSlot:
        decodeRecords(bytes, kSideDefSize, &sideDefs, [](const uint8_t* r, SideDef* s) {
          s->sector = readU16(r + 28);
        });
        break;
      case kSegsSlot:
        decodeRecords(bytes, kSegSize, &segs, [](const uint8_t* r, Seg* s) {
          s->start = readU16(r);
          s->end = readU16(r + 2);
          s->lineDef = readU16(r + 6);
        });
        break;
      case kSubSectorsSlot:
        decodeRecords(bytes, kSubSectorSize, &subSectors, [](const uint8_t* r, SubSector* s) {
          s->num = readU16(r);
          s->first = readU16(r + 2);
        });
        break;
      case kNodesSlot:
        decodeRecords(bytes, kNodeSize, &nodes, [](const uint8_t* r, Node* n) {
          n->x = readI16(r);
          n->y = readI16(r + 2);
          n->dx = readI16(r + 4);
          n->dy = readI16(r + 6);
          std::memcpy(n->bbox, r + 8, 16);
          n->child[0] = readU16(r + 24);
          n->child[1] = readU16(r + 26);
        });
        break;
      default:
        break;
    }
  }

  detectFormat(output);
  LumpSlot& things = slots[kThingsSlot];
  things.elementSize = kThingSize[hexenFormat ? 1 : 0];
  things.count = things.byteSize / things.elementSize;
  convertLineDefs(hexenFormat);
  // Only the converted lines are used from here on.
  lineDefBytes_.clear();
  lumpBytes_.clear();
}

}  // namespace varnek
