// The memory of one side's stacks: their WADs' directory entries, the merged
// directory and the name index, in blocks sized from the directories as
// they come, kept from one group to the next.
//
// A big merge is mostly page faults on these three arrays when they are
// separate allocations, too small each for a huge page; in one block, which
// is advised for huge pages, they take a few faults, and a later group that
// reuses the block takes none.
#ifndef VARNEK_WAD_STACK_ARENA_H
#define VARNEK_WAD_STACK_ARENA_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnek {

class StackArena {
 public:
  StackArena() = default;
  ~StackArena();
  StackArena(const StackArena&) = delete;
  StackArena& operator=(const StackArena&) = delete;

  /// Makes room for `bytes` more bytes in one piece: in the block in use
  /// when it has them, else in a kept block that does, else in a new block
  /// of `newBlockBytes` (at least `bytes`), so that what is known to come
  /// next shares it.  A new block's first `hugeBytes` bytes are advised for
  /// huge pages: only memory that will be used throughout, since a huge
  /// page is resident as a whole.  False, with nothing changed, when the
  /// system refuses the memory.
  bool reserve(size_t bytes, size_t newBlockBytes, size_t hugeBytes);

  /// `bytes` bytes, aligned to 16, from the room that reserve made; null
  /// when the block in use has not that much left.
  void* take(size_t bytes);

  /// Gives back everything taken.  The blocks stay, with the pages the
  /// system has already given them, for the next group.
  void clear();

  /// The bytes of every block, in use or not.
  size_t capacity() const;

 private:
  struct Block {
    uint8_t* data = nullptr;
    size_t capacity = 0;
    size_t used = 0;
  };
  std::vector<Block> blocks_;
  size_t current_ = 0;  // the block takes come from, when there is one
};

/// The bytes a merge of `items` items takes in an arena: a name index with
/// room for as many names, then the merged directory.
size_t mergeRoomBytes(size_t items);
/// The bytes of that index alone, which every merge fills throughout.
size_t indexRoomBytes(size_t items);
/// The bytes of a merged directory of `items` items alone.
size_t itemRoomBytes(size_t items);
/// The bytes of a WAD directory of `lumpCount` entries.
size_t directoryRoomBytes(size_t lumpCount);

}  // namespace varnek

#endif
