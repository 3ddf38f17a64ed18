#include "wad/wad_stack.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "common/memory.h"
#include "wad/names.h"

namespace varnek {

namespace {

constexpr uint32_t kSectorSize = 26;
constexpr uint32_t kFloorFlatOffset = 4;
constexpr uint32_t kCeilingFlatOffset = 12;
// A level's lumps are looked for among the eleven entries after its marker.
constexpr uint32_t kLevelWindow = 11;
// How many entries ahead of the merge the index slots are prefetched:
// enough to cover a memory access, few enough to stay in the cache.
constexpr uint32_t kPrefetchDistance = 16;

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
  ensureIndex(items.size() + wad.directory.size());
  // Read a block of whole records at a time, so that the lump is never held
  // whole; and not kept, since the level loader needs only its size.
  constexpr uint32_t kBlockRecords = 1024;
  uint8_t block[kBlockRecords * kSectorSize];
  uint32_t records = wad.heldSize(*sectors) / kSectorSize;
  for (uint32_t first = 0; first < records;) {
    const uint32_t wanted = std::min(kBlockRecords, records - first);
    const uint32_t got =
        readLumpPart(sectors, wad, first * kSectorSize, wanted * kSectorSize, block) / kSectorSize;
    // A failed read leaves the records read so far, as a whole read would.
    if (got < wanted) records = first + got;
    for (uint32_t i = 0; i < got; ++i) {
      const char* record = reinterpret_cast<const char*>(block) + i * kSectorSize;
      // Both names are whole 8-byte fields of the record.
      if (firstItemWithKey(directoryNameKey(record + kFloorFlatOffset)) == kNoItems) return false;
      if (firstItemWithKey(directoryNameKey(record + kCeilingFlatOffset)) == kNoItems) {
        return false;
      }
    }
    first += got;
  }
  return true;
}

void WadStack::addDirectory(WadFile* wad, bool merge) {
  const uint32_t lumpCount = static_cast<uint32_t>(wad->directory.size());
  const size_t wanted = items.size() + lumpCount;
  if (wanted > items.capacity()) {
    // The room of a big merged directory is advised before it is touched.
    std::vector<StackEntry> grown;
    grown.reserve(wanted);
    adviseHugePages(grown.data(), wanted * sizeof(StackEntry));
    grown.assign(items.begin(), items.end());
    items.swap(grown);
  }
  // The stack's first WAD is appended as it is; only a later one needs the
  // index, which then has room for both.
  if (merge) {
    ensureIndex(items.size() + lumpCount);
    itemsByName_.reserve(items.size() + lumpCount);
    if (linked_) {
      nextOfName_.reserve(items.size() + lumpCount);
      previousOfName_.reserve(items.size() + lumpCount);
    }
  }
  uint32_t cursor = 0;
  uint32_t remaining = lumpCount;
  while (remaining != 0) {
    const LumpEntry* entry = &wad->directory[cursor];
    if (merge && cursor + kPrefetchDistance < lumpCount) {
      __builtin_prefetch(
          itemsByName_.firstProbe(directoryNameKey(wad->directory[cursor + kPrefetchDistance].name)));
    }
    const bool levelMarker = isLevelName(entry->name);
    uint32_t at;
    LevelGroup replacedGroup;
    const uint32_t replaced = merge ? firstItemWithKey(directoryNameKey(entry->name)) : kNoItems;
    if (replaced != kNoItems) {
      // The item keeps its name, so its place in the index stays as it is,
      // and so does its group: only an item with a level name has one, and
      // the new marker's group replaces it.
      if (levelMarker) replacedGroup = groupOf(replaced);
      items[replaced] = StackEntry{entry};
      at = replaced + 1;
    } else {
      items.push_back(StackEntry{entry});
      at = count();
      if (indexed_) indexItem(at - 1);
    }
    if (levelMarker) {
      uint32_t grouped = addLevelLumps(&cursor, wad, at, replacedGroup);
      remaining -= grouped;
    }
    ++cursor;
    --remaining;
  }
}

uint32_t WadStack::addLevelLumps(uint32_t* cursor, WadFile* wad, uint32_t at,
                                 const LevelGroup& replaced) {
  const uint32_t marker = *cursor;
  uint32_t grouped = 0;
  for (const char* name : kLevelLumpNames) {
    if (findLump(uint64_t{marker} + 1, *wad, uint64_t{marker} + kLevelWindow, name) != nullptr) {
      ++grouped;
    }
  }
  // A new level appends its lumps behind its marker, and a replaced level of
  // the same size has its grouped lumps overwritten in place.  A replaced
  // level of another size keeps its old lumps where they are, and the new
  // ones are appended at the end: so no earlier name is lost, every marker
  // keeps its place (also one that the old group held), and nothing ever
  // moves, which keeps a merge linear in time however many levels a WAD
  // replaces.  Only markers are looked up by their place, so where a level's
  // lumps stand is seen nowhere else.
  const bool overwrite = at != count() && grouped == replaced.size;
  const uint32_t start = overwrite ? replaced.start : count();
  if (!overwrite) items.resize(items.size() + grouped);
  for (uint32_t c = 0; c < grouped; ++c) {
    const StackEntry item{&wad->directory[marker + 1 + c]};
    if (overwrite) {
      setItem(start + c, item);
    } else {
      items[start + c] = item;
      if (indexed_) indexItem(start + c);
    }
  }
  groups_[at - 1] = LevelGroup{grouped, start};
  *cursor += grouped;
  return grouped;
}

uint32_t WadStack::firstItemNamed(const char* name) const {
  return firstItemWithKey(lumpNameKey(name));
}

void WadStack::ensureIndex(size_t names) const {
  if (indexed_) return;
  indexed_ = true;
  itemsByName_.reserve(names);
  const uint32_t itemCount = count();
  for (uint32_t i = 0; i < itemCount; ++i) {
    if (i + kPrefetchDistance < itemCount) {
      __builtin_prefetch(
          itemsByName_.firstProbe(directoryNameKey(items[i + kPrefetchDistance].entry->name)));
    }
    indexItem(i);
  }
}

uint32_t WadStack::firstItemWithKey(uint64_t key) const {
  const NameTable::Slot* slot = itemsByName_.find(key);
  const uint32_t first = slot == nullptr ? kNoItems : slot->first;
  if (renamedItems_.empty()) return first;
  auto renamed = renamedItems_.lower_bound({key, 0});
  if (renamed == renamedItems_.end() || renamed->first != key) return first;
  return std::min(first, renamed->second);
}

void WadStack::indexItem(uint32_t index) const {
  bool inserted;
  NameTable::Slot& slot =
      itemsByName_.insert(directoryNameKey(items[index].entry->name), index, &inserted);
  // Until the first renaming items are indexed in ascending order, so the
  // first item of a name is the one that inserted it.
  if (linked_) linkItem(slot, index, inserted);
}

void WadStack::linkItem(NameTable::Slot& slot, uint32_t index, bool inserted) const {
  if (nextOfName_.size() < items.size()) {
    nextOfName_.resize(items.size(), NameTable::kNone);
    previousOfName_.resize(items.size(), NameTable::kNone);
  }
  if (inserted || slot.first == kNoItems) {
    slot.first = index;
    nextOfName_[index] = previousOfName_[index] = index;
    return;
  }
  // The list is a ring: the last item is the one before the first.
  const uint32_t first = slot.first;
  const uint32_t last = previousOfName_[first];
  if (index > last || index < first) {
    // Behind the last, the usual case (appended at the end), or ahead of
    // the first: either way between the two in the ring.
    nextOfName_[index] = first;
    previousOfName_[index] = last;
    nextOfName_[last] = index;
    previousOfName_[first] = index;
    if (index < first) slot.first = index;
    return;
  }
  // Somewhere inside the list: an item renamed in place.  Finding its place
  // in the list could take a walk along every item of the name, again for
  // each renaming, so it is kept in an ordered set instead.
  previousOfName_[index] = kRenamed;
  nextOfName_[index] = kRenamed;
  renamedItems_.insert({slot.key(), index});
}

void WadStack::linkAllItems() const {
  // Every item must be in the table first; a merge has built it already.
  ensureIndex(items.size());
  linked_ = true;
  nextOfName_.assign(items.size(), NameTable::kNone);
  previousOfName_.assign(items.size(), NameTable::kNone);
  for (uint32_t i = 0; i < count(); ++i) {
    NameTable::Slot* slot = itemsByName_.find(directoryNameKey(items[i].entry->name));
    // Each slot already holds the first item of its name, the one that
    // starts its ring.
    linkItem(*slot, i, slot->first == i);
  }
}

void WadStack::unindexItem(uint32_t index) const {
  const uint64_t key = directoryNameKey(items[index].entry->name);
  if (previousOfName_[index] == kRenamed) {
    renamedItems_.erase({key, index});
    return;
  }
  NameTable::Slot* slot = itemsByName_.find(key);
  if (slot == nullptr || slot->first == kNoItems) return;
  const uint32_t after = nextOfName_[index];
  const uint32_t before = previousOfName_[index];
  if (after == index) {  // the only item of its name
    slot->first = kNoItems;
    return;
  }
  nextOfName_[before] = after;
  previousOfName_[after] = before;
  if (slot->first == index) slot->first = after;
}

void WadStack::setItem(uint32_t index, const StackEntry& item) {
  // Overwritten as a grouped lump: a marker that stood here is one no more.
  if (!groups_.empty()) groups_.erase(index);
  if (directoryNameKey(items[index].entry->name) == directoryNameKey(item.entry->name)) {
    items[index] = item;
    return;
  }
  // Taking an item out of its name's list needs the list: built at the
  // first renaming, which most merges never make.
  if (!linked_) linkAllItems();
  unindexItem(index);
  items[index] = item;
  indexItem(index);
}

WadFile* WadStack::wadOf(const StackEntry& item) const {
  // The directories are separate arrays: compared with std::less, which
  // orders any two pointers.
  const std::less<const LumpEntry*> before;
  for (const std::unique_ptr<WadFile>& wad : wads_) {
    const std::vector<LumpEntry>& directory = wad->directory;
    if (directory.empty()) continue;
    if (!before(item.entry, directory.data()) &&
        before(item.entry, directory.data() + directory.size())) {
      return wad.get();
    }
  }
  return nullptr;
}

LevelGroup WadStack::groupOf(uint32_t marker) const {
  const auto group = groups_.find(marker);
  return group == groups_.end() ? LevelGroup{} : group->second;
}

const StackEntry* findItem(const WadStack& stack, const char* name) {
  stack.ensureIndex(stack.items.size());
  const uint32_t index = stack.firstItemNamed(name);
  return index == WadStack::kNoItems ? nullptr : &stack.items[index];
}

}  // namespace varnek
