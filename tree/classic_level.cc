#include "tree/classic_level.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "wad/names.h"

namespace varnek {

namespace {

constexpr size_t at(LumpRole role) { return static_cast<size_t>(role); }

// The bytes of one record of each role's lump; THINGS and LINEDEFS are set
// once the layout is known.
constexpr auto kElementSizes = [] {
  std::array<uint32_t, kClassicRoleCount> sizes{};
  sizes.fill(1);
  sizes[at(LumpRole::SideDefs)] = kSideDefSize;
  sizes[at(LumpRole::Vertexes)] = kVertexSize;
  sizes[at(LumpRole::Sectors)] = kSectorSize;
  sizes[at(LumpRole::Segs)] = kSegSize;
  sizes[at(LumpRole::SSectors)] = kSubSectorSize;
  sizes[at(LumpRole::Nodes)] = kNodeSize;
  return sizes;
}();

// The lumps whose records are read; of the others only the size and the
// presence count, so their bytes are never read.
bool recordsAreRead(LumpRole role) {
  return role == LumpRole::LineDefs || role == LumpRole::SideDefs || role == LumpRole::Segs ||
         role == LumpRole::SSectors || role == LumpRole::Nodes;
}

// The roles in slot order.
LumpRole roleAt(size_t slot) { return static_cast<LumpRole>(slot); }

// A level's lumps are the entries up to eleven places after its marker.
constexpr uint64_t kLevelRange = 11;
static_assert(kLevelRange == kClassicRoleCount - 1);

// Sized for `count` records.  The records of the level before stay where
// they are overwritten: only growth is cleared.
template <typename Record>
Record* sized(std::vector<Record>* records, size_t count) {
  if (count > records->capacity()) records->reserve(std::max(count, 2 * records->capacity()));
  records->resize(count);
  return records->data();
}

// Reads the lump whole into the memory of `records`, as bytes: SSECTORS
// and NODES records are their bytes (tree/vanilla_records.h).  A part record at
// the end is read too, so that the bytes read are the bytes held, and then
// dropped.  Returns the bytes read, fewer than held only when a read fails.
template <typename Record>
uint32_t readWhole(const LumpEntry* entry, WadFile& wad, std::vector<Record>* records) {
  const uint32_t held = wad.heldSize(*entry);
  Record* out = sized(records, (size_t{held} + sizeof(Record) - 1) / sizeof(Record));
  const uint32_t got = readLumpPart(entry, wad, 0, held, reinterpret_cast<uint8_t*>(out));
  records->resize(got / sizeof(Record));
  return got;
}

// Reads a lump whose records are much smaller than its bytes (SIDEDEFS keep
// 2 of each 30 bytes, SEGS 6 of 12) a block at a time: read whole, it would
// need a buffer several times the size of its records for the largest level
// of the run, which the peak memory would show.  Each block is decoded in
// bulk into its place.  Returns the bytes read, as readWhole.
template <typename Record, typename Decode>
uint32_t readInBlocks(const LumpEntry* entry, WadFile& wad, uint32_t recordSize,
                      std::vector<Record>* records, Decode decode) {
  constexpr uint32_t kBlockBytes = 64 * 1024;
  uint8_t block[kBlockBytes];
  const uint32_t blockSize = kBlockBytes / recordSize * recordSize;
  const uint32_t held = wad.heldSize(*entry);
  Record* out = sized(records, held / recordSize);
  uint32_t done = 0;
  while (done < held) {
    const uint32_t wanted = std::min(blockSize, held - done);
    const uint32_t got = readLumpPart(entry, wad, done, wanted, block);
    decode(ByteSpan(block, got), out + done / recordSize);
    done += got;
    if (got < wanted) break;
  }
  records->resize(done / recordSize);
  return done;
}

}  // namespace

LumpWindow classicLevelWindow(uint64_t markerAt, uint64_t lumpCount) {
  return {markerAt, markerAt + (lumpCount - 1 < kLevelRange ? lumpCount - 1 : kLevelRange)};
}

Level::Level(WadFile* levelWad, const char* levelName, LevelStorage* storage)
    : wad(levelWad), storage_(storage) {
  if (storage_ != nullptr) swapStorage(*storage_);
  setName(levelName);
  load();
}

Level::Level(const LevelLumps& lumps, const char* levelName, LevelStorage* storage)
    : storage_(storage) {
  if (storage_ != nullptr) swapStorage(*storage_);
  setName(levelName);
  decode(lumps);
}

Level::~Level() {
  // Handed back as they are: the next level sizes every array itself.
  if (storage_ != nullptr) swapStorage(*storage_);
}

void Level::setName(const char* levelName) {
  for (size_t i = 0; i < kClassicRoleCount; ++i) slots[i].elementSize = kElementSizes[i];
  for (int i = 0; i < 8 && levelName[i] != '\0'; ++i) {
    char c = levelName[i];
    name[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

void Level::swapStorage(LevelStorage& storage) {
  lineDefBytes_.swap(storage.lineDefBytes);
  lineDefs.swap(storage.lineDefs);
  sideDefs.swap(storage.sideDefs);
  segs.swap(storage.segs);
  subSectors.swap(storage.subSectors);
  nodes.swap(storage.nodes);
}

void Level::load() {
  const LumpEntry* marker = wad == nullptr ? nullptr : wad->findFirst(name);
  if (marker == nullptr) {
    clearRecords();
    return;
  }

  const LumpWindow window = classicLevelWindow(*wad->positionOf(marker), wad->entries().size());
  for (size_t i = 0; i < kClassicRoleCount; ++i) {
    const LumpRole role = roleAt(i);
    const char* lumpName = role == LumpRole::Marker ? name : levelLumpName(tree::levelLumpOfRole(role));
    const LumpEntry* entry = findLump(window.from, *wad, window.to, lumpName);
    if (entry == nullptr) {
      clearRecordsOf(role);
      continue;
    }
    LumpSlot& slot = slots[i];
    slot.found = true;
    switch (role) {
      case LumpRole::LineDefs:
        // Kept as bytes: the layout may take a trial of both before it is known.
        slot.byteSize = readWhole(entry, *wad, &lineDefBytes_);
        break;
      case LumpRole::SideDefs:
        slot.byteSize = readInBlocks(entry, *wad, kSideDefSize, &sideDefs, decodeSideDefRecords);
        break;
      case LumpRole::Segs:
        slot.byteSize = readInBlocks(entry, *wad, kSegSize, &segs, decodeSegRecords);
        break;
      case LumpRole::SSectors:
        slot.byteSize = readWhole(entry, *wad, &subSectors);
        subSectorsFromBytes(subSectors.data(), subSectors.size());
        break;
      case LumpRole::Nodes:
        slot.byteSize = readWhole(entry, *wad, &nodes);
        nodesFromBytes(nodes.data(), nodes.size());
        break;
      default:
        slot.byteSize = wad->heldSize(*entry);
        break;
    }
    slot.count = slot.byteSize / slot.elementSize;
  }
  finish();
}

void Level::decode(const LevelLumps& lumps) {
  if (!lumps.found[at(LumpRole::Marker)]) {
    clearRecords();
    return;
  }
  for (size_t i = 0; i < kClassicRoleCount; ++i) {
    const LumpRole role = roleAt(i);
    if (!lumps.found[i]) {
      clearRecordsOf(role);
      continue;
    }
    LumpSlot& slot = slots[i];
    const ByteSpan bytes = lumps.bytes[i];
    slot.found = true;
    slot.byteSize = static_cast<uint32_t>(std::min<size_t>(bytes.size(), UINT32_MAX));
    slot.count = slot.byteSize / slot.elementSize;
    if (!recordsAreRead(role)) continue;
    const ByteSpan held = bytes.first(slot.byteSize);
    switch (role) {
      case LumpRole::LineDefs:
        lineDefBytes_.assign(held.begin(), held.end());
        break;
      case LumpRole::SideDefs:
        decodeSideDefRecords(held, sized(&sideDefs, slot.count));
        break;
      case LumpRole::Segs:
        decodeSegRecords(held, sized(&segs, slot.count));
        break;
      case LumpRole::SSectors:
        decodeSubSectorRecords(held, sized(&subSectors, slot.count));
        break;
      case LumpRole::Nodes:
        decodeNodeRecords(held, sized(&nodes, slot.count));
        break;
      default:
        break;
    }
  }
  finish();
}

// Records of an earlier level handed on must not show in a level without
// them.
void Level::clearRecordsOf(LumpRole role) {
  switch (role) {
    case LumpRole::LineDefs:
      lineDefBytes_.clear();
      lineDefs.clear();
      break;
    case LumpRole::SideDefs:
      sideDefs.clear();
      break;
    case LumpRole::Segs:
      segs.clear();
      break;
    case LumpRole::SSectors:
      subSectors.clear();
      break;
    case LumpRole::Nodes:
      nodes.clear();
      break;
    default:
      break;
  }
}

void Level::clearRecords() {
  for (size_t i = 0; i < kClassicRoleCount; ++i) clearRecordsOf(roleAt(i));
}

void Level::finish() {
  detectFormat();
  LumpSlot& things = slot(LumpRole::Things);
  things.elementSize = kThingSize[hexenFormat ? 1 : 0];
  things.count = things.byteSize / things.elementSize;
  convertLineDefs(hexenFormat);
}

}  // namespace varnek
