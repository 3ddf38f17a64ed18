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
  makeRoom(items.size() + wad.entries().size(), true);
  ensureIndex(items.size() + wad.entries().size());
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
  const uint32_t lumpCount = static_cast<uint32_t>(wad->entries().size());
  const LumpEntry* const entries = wad->entries().data();
  // Each entry makes one item at most.
  makeRoom(items.size() + lumpCount, merge);
  // The stack's first WAD is appended as it is; only a later one needs the
  // index, which then has room for both.
  if (merge) {
    ensureIndex(items.size() + lumpCount);
    itemsByName_.reserve(items.size() + lumpCount);
    if (chained_) nextOfName_.reserve(items.size() + lumpCount);
  }
  uint32_t cursor = 0;
  uint32_t remaining = lumpCount;
  while (remaining != 0) {
    const LumpEntry* entry = &entries[cursor];
    if (merge && cursor + kPrefetchDistance < lumpCount) {
      __builtin_prefetch(
          itemsByName_.firstProbe(directoryNameKey(entries[cursor + kPrefetchDistance].name)));
    }
    const uint64_t key = directoryNameKey(entry->name);
    const bool levelMarker = isLevelKey(key);
    uint32_t at;
    LevelGroup replacedGroup;
    uint32_t replaced = kNoItems;
    if (merge && !chained_) {
      // Until an item is renamed every slot holds an item, so one probe
      // both finds a name and, for a new one, indexes the item appended
      // next: that is the item's index.
      bool inserted;
      const NameTable::Slot& slot = itemsByName_.insert(key, count(), &inserted);
      if (!inserted) replaced = slot.first;
    } else if (merge) {
      replaced = firstItemWithKey(key);
    }
    if (replaced != kNoItems) {
      // The item keeps its name, so its place in the index stays as it is,
      // and so does its group: only an item with a level name has one, and
      // the new marker's group replaces it.
      if (levelMarker) replacedGroup = groupOf(replaced);
      items[replaced] = StackEntry{entry};
      at = replaced + 1;
    } else {
      const bool indexedAlready = merge && !chained_;
      appendItem(StackEntry{entry});
      at = count();
      if (indexed_ && !indexedAlready) indexItem(at - 1);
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
  if (!overwrite) {
    for (uint32_t c = 0; c < grouped; ++c) appendItem(StackEntry{});
  }
  for (uint32_t c = 0; c < grouped; ++c) {
    const StackEntry item{&wad->entries()[marker + 1 + c]};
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

LumpEntry* WadStack::directoryRoom(uint32_t lumpCount) {
  const size_t entryBytes = directoryRoomBytes(lumpCount);
  // The first WAD left room for the next directory behind its own.
  if (nextDirectory_ != nullptr && lumpCount <= nextDirectoryCapacity_) {
    LumpEntry* room = nextDirectory_;
    nextDirectory_ = nullptr;
    nextDirectoryCapacity_ = 0;
    return room;
  }
  size_t blockBytes;
  size_t hugeBytes;
  if (wads_.empty() && itemCapacity_ == 0) {
    // The first WAD's block holds its directory, room for a next one as
    // large, and its items with room for as many more (see makeRoom): the
    // two directories share huge pages, and a merge of a patch no larger
    // than its base grows the items where they are.
    blockBytes = firstBlockBytes(lumpCount);
    hugeBytes = 2 * entryBytes;
  } else {
    // A later WAD's block has the room of its merge too: the index, and
    // the items when they will not grow where they are.
    const size_t wanted = items.size() + size_t{lumpCount};
    hugeBytes = entryBytes + indexRoomBytes(wanted);
    blockBytes = hugeBytes + (wanted > itemCapacity_ ? itemRoomBytes(wanted) : 0);
  }
  if (!arena_->reserve(blockBytes, blockBytes, hugeBytes)) return nullptr;
  return static_cast<LumpEntry*>(arena_->take(entryBytes));
}

size_t WadStack::firstBlockBytes(size_t lumpCount) {
  return 2 * directoryRoomBytes(lumpCount) + itemRoomBytes(2 * lumpCount);
}

void WadStack::makeRoom(size_t wanted, bool merging) {
  const size_t slots = NameTable::capacityFor(wanted);
  const bool needIndex = merging && slots > indexRoomCapacity_;
  const bool needItems = wanted > itemCapacity_;
  if (!needIndex && !needItems) return;
  // The first WAD's items are followed by room for the next directory's
  // and as many more, in the block that directoryRoom planned; its merge
  // then neither copies nor backs them again, which took lumps-8x from
  // 3.5 to 2.9 of cat's time (lumps-1x from 2.44 to 2.24).
  const bool first = !merging && items.empty() && itemCapacity_ == 0 && wads_.size() == 1;
  const size_t capacity = first ? 2 * wanted : wanted;
  const size_t indexBytes = needIndex ? indexRoomBytes(wanted) : 0;
  const size_t gapBytes = first ? directoryRoomBytes(wanted) : 0;
  const size_t itemBytes = needItems ? itemRoomBytes(capacity) : 0;
  StackEntry* room = nullptr;
  NameTable::Slot* indexRoom = nullptr;
  LumpEntry* gap = nullptr;
  const size_t bytes = indexBytes + gapBytes + itemBytes;
  if (arena_->reserve(bytes, bytes, indexBytes)) {
    if (needIndex) indexRoom = static_cast<NameTable::Slot*>(arena_->take(indexBytes));
    if (first) gap = static_cast<LumpEntry*>(arena_->take(gapBytes));
    if (needItems) room = static_cast<StackEntry*>(arena_->take(itemBytes));
  }
  if (indexRoom != nullptr) {
    // The index is cleared throughout and the items so far are copied at
    // once: their pages are backed in one call each instead of a fault
    // each, which took lumps-1x from 3.14 to 2.87 of cat's time.
    prefaultPages(indexRoom, slots * sizeof(NameTable::Slot));
    indexRoom_ = indexRoom;
    indexRoomCapacity_ = slots;
    if (indexed_) itemsByName_.useRoom(indexRoom_, indexRoomCapacity_);
  }
  if (!needItems) return;
  std::vector<StackEntry> owned;
  if (room == nullptr) {
    owned.resize(wanted);
    room = owned.data();
  } else if (first) {
    // The first WAD fills `wanted` items at once; the room beyond is left
    // to the merge, which may not reach its end.
    adviseHugePages(room, wanted * sizeof(StackEntry));
    prefaultPages(room, wanted * sizeof(StackEntry));
    nextDirectory_ = gap;
    nextDirectoryCapacity_ = wanted;
  } else {
    prefaultPages(room, items.size() * sizeof(StackEntry));
  }
  std::copy(items.begin(), items.end(), room);
  items = std::span<StackEntry>(room, items.size());
  itemRoom_ = room;
  itemCapacity_ = owned.empty() ? capacity : wanted;
  ownedItems_.swap(owned);
}

void WadStack::appendItem(const StackEntry& item) {
  // addDirectory made room for every entry of the WAD it adds.
  itemRoom_[items.size()] = item;
  items = std::span<StackEntry>(itemRoom_, items.size() + 1);
}

void WadStack::ensureIndex(size_t names) const {
  if (indexed_) return;
  indexed_ = true;
  if (NameTable::capacityFor(names) <= indexRoomCapacity_) {
    itemsByName_.useRoom(indexRoom_, indexRoomCapacity_);
  }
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
  return slot == nullptr ? kNoItems : slot->first;
}

bool WadStack::named(uint32_t index, uint64_t key) const {
  return directoryNameKey(items[index].entry->name) == key;
}

void WadStack::indexItem(uint32_t index) const {
  const uint64_t key = directoryNameKey(items[index].entry->name);
  bool inserted;
  NameTable::Slot& slot = itemsByName_.insert(key, index, &inserted);
  if (!chained_) return;
  // A new name's item is a chain of its own.
  nextOfName_.push_back(kNoItems);
  if (!inserted) renameInto(index, key, slot, false);
}

// One pass from the last item to the first links each item to the next of
// its name; each slot then holds the first again.
void WadStack::chainItems() {
  chained_ = true;
  for (NameTable::Slot& slot : itemsByName_.slots()) {
    if (slot.first != NameTable::kFree) slot.first = kNoItems;
  }
  nextOfName_.assign(items.size(), kNoItems);
  for (uint32_t i = count(); i-- > 0;) {
    NameTable::Slot* slot = itemsByName_.find(directoryNameKey(items[i].entry->name));
    nextOfName_[i] = slot->first;
    slot->first = i;
  }
}

void WadStack::renameInto(uint32_t index, uint64_t key, NameTable::Slot& slot,
                          bool inserted) const {
  auto [renamed, created] = renamed_.try_emplace(key);
  // Until now every item of the name was chained, from its first item on.
  if (created && !inserted) renamed->second.chained = slot.first;
  renamed->second.heap.push_back(index);
  std::push_heap(renamed->second.heap.begin(), renamed->second.heap.end(), std::greater<>());
  slot.first = std::min(slot.first, index);
}

// The old name's first item is looked for again only when it was this one.
void WadStack::leaveName(uint32_t index, uint64_t oldKey) {
  NameTable::Slot* old = itemsByName_.find(oldKey);
  if (old->first != index) return;
  // A name without other items has every item in its chain, from its
  // first on.
  RenamedItems& renamed = renamed_.try_emplace(oldKey, RenamedItems{index, {}}).first->second;
  old->first = kNoItems;
  if (renamed.chained != kNoItems) {
    while (!named(renamed.chained, oldKey) && nextOfName_[renamed.chained] != kNoItems) {
      renamed.chained = nextOfName_[renamed.chained];
    }
    if (named(renamed.chained, oldKey)) old->first = renamed.chained;
  }
  std::vector<uint32_t>& heap = renamed.heap;
  while (!heap.empty() && !named(heap.front(), oldKey)) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    heap.pop_back();
  }
  if (!heap.empty()) old->first = std::min(old->first, heap.front());
}

void WadStack::setItem(uint32_t index, const StackEntry& item) {
  // Overwritten as a grouped lump: a marker that stood here is one no more.
  if (!groups_.empty()) groups_.erase(index);
  const uint64_t oldKey = directoryNameKey(items[index].entry->name);
  const uint64_t key = directoryNameKey(item.entry->name);
  if (key != oldKey && !chained_) chainItems();
  items[index] = item;
  if (key == oldKey) return;
  leaveName(index, oldKey);
  bool inserted;
  NameTable::Slot& slot = itemsByName_.insert(key, index, &inserted);
  renameInto(index, key, slot, inserted);
}

WadFile* WadStack::wadOf(const StackEntry& item) const {
  // The directories are separate arrays: compared with std::less, which
  // orders any two pointers.
  const std::less<const LumpEntry*> before;
  for (const std::unique_ptr<WadFile>& wad : wads_) {
    const std::span<const LumpEntry> directory = wad->entries();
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
  const uint32_t index = stack.firstItemWithKey(lumpNameKey(name));
  return index == WadStack::kNoItems ? nullptr : &stack.items[index];
}

}  // namespace varnek
