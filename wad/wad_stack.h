// The merged view of the WADs of one file specification.
//
// WADs are added one after another.  Later WADs replace earlier lumps of the
// same name, while the lumps of each level stay grouped behind its marker
// instead of being merged by name.  A WAD is accepted only when it is of the
// stack's game; a patch WAD whose own markers do not tell its game is
// recognised by the flats its sectors use.
#ifndef VARNEK_WAD_WAD_STACK_H
#define VARNEK_WAD_WAD_STACK_H

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wad/name_table.h"
#include "wad/stack_arena.h"
#include "wad/wad_file.h"

namespace varnek {

/// One item of the merged directory: an entry of one of the stack's WADs
/// (WadStack::wadOf tells which).  One pointer and nothing else: a big
/// merge touches every item more than once, and memory is most of its time.
struct StackEntry {
  const LumpEntry* entry = nullptr;  // points into the directory of its WAD
};

/// Where the grouped lumps of a level marker stand: the `size` items from
/// `start` on, right behind the marker unless the level replaced one of
/// another size.
struct LevelGroup {
  uint32_t size = 0;
  uint32_t start = 0;
};

class WadStack {
 public:
  /// A stack whose memory is its own.
  WadStack() : arena_(&ownArena_) {}
  /// A stack whose memory comes from `arena`, which outlives it.
  explicit WadStack(StackArena& arena) : arena_(&arena) {}
  ~WadStack() = default;
  WadStack(const WadStack&) = delete;
  WadStack& operator=(const WadStack&) = delete;

  /// Merges `wad` (whose status is Ok) into the stack and takes it over.
  /// Returns false when it is not of the stack's game: the stack is then
  /// unchanged and `wad` stays with the caller.
  bool add(std::unique_ptr<WadFile>& wad);

  uint32_t wadCount() const { return static_cast<uint32_t>(wads_.size()); }
  uint32_t count() const { return static_cast<uint32_t>(items.size()); }

  /// Room in the stack's arena for the directory of a WAD of `lumpCount`
  /// entries that is to be added next, together with the room of its
  /// merge; null when the system refuses the memory.
  LumpEntry* directoryRoom(uint32_t lumpCount);

  /// The WAD that supplies `item`, or null when `item` is not the stack's.
  WadFile* wadOf(const StackEntry& item) const;
  /// The group of the marker at item `marker`; empty when it is no marker.
  LevelGroup groupOf(uint32_t marker) const;

  /// Items in merged-directory order.  Replaced when the stack grows.
  std::span<StackEntry> items;
  GameStyle style = GameStyle::Unknown;
  MapScheme mapScheme = MapScheme::None;

 private:
  friend const StackEntry* findItem(const WadStack& stack, const char* name);

  bool sectorFlatsAreKnown(WadFile& wad);
  void addDirectory(WadFile* wad, bool merge);
  // Makes room for `wanted` items and, when `merging`, an index of as many
  // names.
  void makeRoom(size_t wanted, bool merging);
  // The bytes of the block of a first WAD of `lumpCount` entries.
  static size_t firstBlockBytes(size_t lumpCount);
  void appendItem(const StackEntry& item);
  uint32_t addLevelLumps(uint32_t* cursor, WadFile* wad, uint32_t at, const LevelGroup& replaced);

  // The index of the first item of a key, or kNoItems.  A plain index, not
  // an optional: this runs once or twice per entry and per sector, and an
  // optional comes back through memory.
  uint32_t firstItemWithKey(uint64_t key) const;
  // Builds the index of the items, with room for `names` names, unless it
  // is built already.
  void ensureIndex(size_t names) const;
  void indexItem(uint32_t index) const;
  void setItem(uint32_t index, const StackEntry& item);
  void chainItems();
  void leaveName(uint32_t index, uint64_t oldKey);
  void renameInto(uint32_t index, uint64_t key, NameTable::Slot& slot, bool inserted) const;
  bool named(uint32_t index, uint64_t key) const;

  StackArena ownArena_;
  StackArena* arena_;
  // The items' room, itemCapacity_ items: in the arena, or in ownedItems_
  // when the arena could not have it.
  StackEntry* itemRoom_ = nullptr;
  size_t itemCapacity_ = 0;
  std::vector<StackEntry> ownedItems_;
  // The room that the first WAD left behind its directory for the next
  // one, nextDirectoryCapacity_ entries; null once taken.
  LumpEntry* nextDirectory_ = nullptr;
  size_t nextDirectoryCapacity_ = 0;
  // The room of the index, taken with the merge's room, for when it is built.
  mutable NameTable::Slot* indexRoom_ = nullptr;
  mutable size_t indexRoomCapacity_ = 0;
  std::vector<std::unique_ptr<WadFile>> wads_;  // in the order added
  // The groups of the items that are level markers, by item.  Only an item
  // with a level name has one, and it keeps that name when replaced; an
  // item overwritten as a grouped lump loses its group.
  std::unordered_map<uint32_t, LevelGroup> groups_;
  // The index of the items by name: a name's slot holds its first item,
  // which is what a first-match scan of the items returns.  Items are
  // appended one after another, so until an item is renamed the first item
  // of a name is the one that inserted it.
  //
  // An item overwritten in place by one of another name (a level's grouped
  // lump) leaves its name, whose first item may then be a later one.  At
  // the first such renaming the items of each name are chained in item
  // order through nextOfName_, from the name's first item on.  A renamed
  // item stays in its old name's chain, where it is skipped when the chain
  // is next walked, and is pushed on a heap of its new name's other items
  // (renamed_, earliest on top), where it is dropped once renamed again; so
  // is an item appended later under a name that has items.  A name's first
  // item is the earlier of its first chained and its first other item that
  // still bear it.  Each chained item is skipped once and each renaming and
  // append pushes once, so the merge stays linear, but for the logarithm of
  // the heaps, however the names are crafted.
  //
  // The index is built on first use: the items of the stack's first WAD are
  // indexed only when a later WAD or a lookup needs them, and then at once
  // into a table sized for that WAD too.  It is a cache of the items, hence
  // mutable.
  static constexpr uint32_t kNoItems = NameTable::kFree - 1;
  struct RenamedItems {
    uint32_t chained = kNoItems;  // the chain's first item not yet skipped
    std::vector<uint32_t> heap;
  };
  mutable bool indexed_ = false;
  mutable bool chained_ = false;
  mutable NameTable itemsByName_;
  mutable std::vector<uint32_t> nextOfName_;
  mutable std::map<uint64_t, RenamedItems> renamed_;
};

/// The first item, in item order, named `name` (sameLumpName), or null.
const StackEntry* findItem(const WadStack& stack, const char* name);

}  // namespace varnek

#endif
