#include "wad/wad_stack.h"

#include <algorithm>
#include <cstring>

#include "wad/names.h"

namespace varnek {

namespace {

constexpr uint32_t kSectorSize = 26;
constexpr uint32_t kFloorFlatOffset = 4;
constexpr uint32_t kCeilingFlatOffset = 12;
// A level's lumps are looked for among the eleven entries after its marker.
constexpr uint32_t kLevelWindow = 11;

}  // namespace

bool WadStack::add(std::unique_ptr<WadFile>& wad) {
  if (style == GameStyle::Unknown && mapScheme == MapScheme::None) {
    style = wad->style;
    mapScheme = wad->mapScheme;
  }
  if (style != GameStyle::Unknown && wad->style == GameStyle::Unknown &&
      std::memcmp(wad->header.kind, "PWAD", 4) == 0 && sectorFlatsAreKnown(*wad)) {
    wad->style = style;
  }
  if (style != wad->style || mapScheme != wad->mapScheme) return false;
  wads_.push_back(std::move(wad));
  addDirectory(wads_.back().get(), wads_.size() > 1);
  return true;
}

// A patch WAD without markers of its own belongs to the stack's game when
// every floor and ceiling of its first SECTORS lump names a lump the stack
// already has.  A WAD without SECTORS tells nothing and is not taken.
bool WadStack::sectorFlatsAreKnown(WadFile& wad) {
  const LumpEntry* sectors = wad.findFirst("SECTORS");
  if (sectors == nullptr) return false;
  std::vector<uint8_t> data;
  // Kept: the level loader reads the same entry again.
  readLump(sectors, wad, true, &data);
  const size_t records = data.size() / kSectorSize;
  for (size_t i = 0; i < records; ++i) {
    const char* record = reinterpret_cast<const char*>(data.data()) + i * kSectorSize;
    if (!firstItemNamed(record + kFloorFlatOffset)) return false;
    if (!firstItemNamed(record + kCeilingFlatOffset)) return false;
  }
  return true;
}

void WadStack::addDirectory(WadFile* wad, bool merge) {
  const uint32_t lumpCount = static_cast<uint32_t>(wad->directory.size());
  items.reserve(items.size() + lumpCount);
  uint32_t cursor = 0;
  uint32_t remaining = lumpCount;
  while (remaining != 0) {
    const LumpEntry* entry = &wad->directory[cursor];
    uint32_t at;
    uint32_t replacedGroup = 0;
    std::optional<uint32_t> replaced = merge ? firstItemNamed(entry->name) : std::nullopt;
    if (replaced) {
      replacedGroup = items[*replaced].groupSize;
      setItem(*replaced, StackEntry{wad, entry, 0});
      at = *replaced + 1;
    } else {
      items.push_back(StackEntry{wad, entry, 0});
      at = count();
      indexItem(at - 1);
    }
    if (isLevelName(entry->name)) {
      uint32_t grouped = addLevelLumps(&cursor, wad, at, replacedGroup);
      remaining -= grouped;
    }
    ++cursor;
    --remaining;
  }
}

uint32_t WadStack::addLevelLumps(uint32_t* cursor, WadFile* wad, uint32_t at,
                                 uint32_t replacedGroup) {
  const uint32_t marker = *cursor;
  uint32_t grouped = 0;
  for (const char* name : kLevelLumpNames) {
    if (findLump(uint64_t{marker} + 1, *wad, uint64_t{marker} + kLevelWindow, name) != nullptr) {
      ++grouped;
    }
  }
  // The lumps go where the level's marker went.  A new level appends them,
  // and a replaced level of the same size has its grouped lumps overwritten
  // in place.  A replaced level of another size keeps its old lumps: the new
  // ones are inserted right behind the marker, so that no earlier name, and
  // no level marker that the old group held, is lost.
  const bool appended = at == count();
  const bool overwrite = !appended && grouped == replacedGroup;
  if (appended) {
    items.resize(items.size() + grouped);
  } else if (!overwrite) {
    insertItems(at, grouped);
  }
  for (uint32_t c = 0; c < grouped; ++c) {
    const StackEntry item{wad, &wad->directory[marker + 1 + c], 0};
    if (overwrite) {
      setItem(at + c, item);
    } else {
      items[at + c] = item;
      indexItem(at + c);
    }
  }
  items[at - 1].groupSize = grouped;
  *cursor += grouped;
  return grouped;
}

std::optional<uint32_t> WadStack::firstItemNamed(const char* name) const {
  auto found = itemsByName_.find(lumpNameKey(name));
  if (found == itemsByName_.end() || found->second.empty()) return std::nullopt;
  return found->second.front();
}

void WadStack::indexItem(uint32_t index) {
  std::vector<uint32_t>& positions = itemsByName_[lumpNameKey(items[index].entry->name)];
  positions.insert(std::upper_bound(positions.begin(), positions.end(), index), index);
}

void WadStack::unindexItem(uint32_t index) {
  std::vector<uint32_t>& positions = itemsByName_[lumpNameKey(items[index].entry->name)];
  auto found = std::lower_bound(positions.begin(), positions.end(), index);
  if (found != positions.end() && *found == index) positions.erase(found);
}

void WadStack::setItem(uint32_t index, const StackEntry& item) {
  if (lumpNameKey(items[index].entry->name) == lumpNameKey(item.entry->name)) {
    items[index] = item;
    return;
  }
  unindexItem(index);
  items[index] = item;
  indexItem(index);
}

// Opens `count` items at `at`; the caller fills and indexes them.  Rare: only
// a replacing level with another number of lumps gets here.
void WadStack::insertItems(uint32_t at, uint32_t count) {
  for (auto& [key, positions] : itemsByName_) {
    for (uint32_t& position : positions) {
      if (position >= at) position += count;
    }
  }
  items.insert(items.begin() + at, count, StackEntry{});
}

const StackEntry* findItem(const WadStack& stack, const char* name) {
  std::optional<uint32_t> index = stack.firstItemNamed(name);
  return index ? &stack.items[*index] : nullptr;
}

}  // namespace varnek
