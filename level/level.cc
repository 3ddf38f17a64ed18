#include "level/level.h"

#include <algorithm>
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

// Reads `entry`'s records a block at a time straight into `records`, so
// that the lump's bytes are never held whole.  Returns the bytes read: as
// many as the file holds, a part record at the end included (it counts for
// nothing), fewer only when a read fails.
template <typename Record, typename Decode>
uint32_t readRecords(const LumpEntry* entry, WadFile& wad, uint32_t recordSize,
                     std::vector<Record>* records, Decode decode) {
  constexpr uint32_t kBlockBytes = 64 * 1024;
  uint8_t block[kBlockBytes];
  const uint32_t blockSize = kBlockBytes / recordSize * recordSize;
  const uint32_t held = wad.heldSize(*entry);
  startRecords(records, held / recordSize);
  uint32_t done = 0;
  while (done < held) {
    const uint32_t wanted = std::min(blockSize, held - done);
    const uint32_t got = readLumpPart(entry, wad, done, wanted, block);
    for (uint32_t at = 0; at + recordSize <= got; at += recordSize) {
      records->push_back(decode(block + at));
    }
    done += got;
    if (got < wanted) break;
  }
  return done;
}

}  // namespace

Node decodeNode(const uint8_t* record) {
  Node node;
  node.x = readI16(record);
  node.y = readI16(record + 2);
  node.dx = readI16(record + 4);
  node.dy = readI16(record + 6);
  std::memcpy(node.bbox, record + 8, 16);
  node.child[0] = readU16(record + 24);
  node.child[1] = readU16(record + 26);
  return node;
}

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
  lineDefBytes_.clear();
  lineDefs.clear();
  sideDefs.clear();
  segs.clear();
  subSectors.clear();
  nodes.clear();
  swapStorage(*storage_);
}

void Level::swapStorage(LevelStorage& storage) {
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
    switch (i) {
      case kLineDefsSlot:
        // Kept as bytes: the layout may take a trial of both before it is known.
        startRecords(&lineDefBytes_, wad->heldSize(*entry));
        readLump(entry, *wad, false, &lineDefBytes_);
        slot.byteSize = static_cast<uint32_t>(lineDefBytes_.size());
        break;
      case kSideDefsSlot:
        slot.byteSize = readRecords(entry, *wad, kSideDefSize, &sideDefs, [](const uint8_t* r) {
          SideDef s;
          s.sector = readU16(r + 28);
          return s;
        });
        break;
      case kSegsSlot:
        slot.byteSize = readRecords(entry, *wad, kSegSize, &segs, [](const uint8_t* r) {
          Seg s;
          s.start = readU16(r);
          s.end = readU16(r + 2);
          s.lineDef = readU16(r + 6);
          return s;
        });
        break;
      case kSubSectorsSlot:
        slot.byteSize =
            readRecords(entry, *wad, kSubSectorSize, &subSectors, [](const uint8_t* r) {
              SubSector s;
              s.num = readU16(r);
              s.first = readU16(r + 2);
              return s;
            });
        break;
      case kNodesSlot:
        slot.byteSize = readRecords(entry, *wad, kNodeSize, &nodes, decodeNode);
        break;
      default:
        break;
    }
    slot.count = slot.byteSize / slot.elementSize;
  }

  detectFormat(output);
  LumpSlot& things = slots[kThingsSlot];
  things.elementSize = kThingSize[hexenFormat ? 1 : 0];
  things.count = things.byteSize / things.elementSize;
  convertLineDefs(hexenFormat);
  // Only the converted lines are used from here on.
  lineDefBytes_.clear();
}

}  // namespace varnek
