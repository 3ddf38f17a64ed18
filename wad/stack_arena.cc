/*
 * Hands out pieces of large blocks by advancing a fill mark in each. reserve chooses or allocates
 * the block that take then cuts from, so it must come before the takes it covers. clear resets the
 * marks and keeps the blocks, which the destructor frees. The size functions round as take does,
 * so a reserve of their sum covers the separate takes.
 */
#include "wad/stack_arena.h"

#include <algorithm>
#include <new>

#include "common/memory.h"
#include "wad/name_table.h"
#include "wad/wad_stack.h"

namespace varnek {

namespace {

// A huge page, so that a block's huge pages start where it starts.
constexpr size_t kBlockAlignment = size_t{2} << 20;
constexpr size_t kTakeAlignment = 16;

// Rounds 1 up to 16, keeps 16 and takes 17 to 32; the mask works only for a power of two.
constexpr size_t roundedUp(size_t bytes) { return (bytes + kTakeAlignment - 1) & ~(kTakeAlignment - 1); }

}  // namespace

StackArena::~StackArena() {
  for (const Block& block : blocks_) {
    ::operator delete(block.data, std::align_val_t{kBlockAlignment});
  }
}

bool StackArena::reserve(size_t bytes, size_t newBlockBytes, size_t hugeBytes) {
  bytes = roundedUp(bytes);
  // Starts at the block in use, so earlier blocks are not tried again until clear.
  for (size_t k = current_; k < blocks_.size(); ++k) {
    if (blocks_[k].capacity - blocks_[k].used >= bytes) {
      current_ = k;
      return true;
    }
  }
  // Every size asked for is bounded by the directories, which are bounded
  // by their files; the system may still refuse it.
  bytes = std::max(bytes, roundedUp(newBlockBytes));
  void* data = ::operator new(bytes, std::align_val_t{kBlockAlignment}, std::nothrow);
  if (data == nullptr) return false;
  // The block may be smaller than hugeBytes, and the advice must not run past its end.
  adviseHugePages(data, std::min(bytes, hugeBytes));
  blocks_.push_back(Block{static_cast<uint8_t*>(data), bytes, 0});
  current_ = blocks_.size() - 1;
  return true;
}

void* StackArena::take(size_t bytes) {
  bytes = roundedUp(bytes);
  if (current_ >= blocks_.size()) return nullptr;
  Block& block = blocks_[current_];
  if (block.capacity - block.used < bytes) return nullptr;
  void* taken = block.data + block.used;
  block.used += bytes;
  return taken;
}

void StackArena::clear() {
  // Later takes reuse the same bytes, so nothing taken before may still be in use.
  for (Block& block : blocks_) block.used = 0;
  current_ = 0;
}

size_t StackArena::capacity() const {
  size_t total = 0;
  for (const Block& block : blocks_) total += block.capacity;
  return total;
}

size_t mergeRoomBytes(size_t items) { return indexRoomBytes(items) + itemRoomBytes(items); }

size_t itemRoomBytes(size_t items) { return roundedUp(items * sizeof(StackEntry)); }

size_t directoryRoomBytes(size_t lumpCount) { return roundedUp(lumpCount * sizeof(LumpEntry)); }

size_t indexRoomBytes(size_t items) {
  // For 9 items the index has 32 slots of 12 bytes, 384 in all.
  return roundedUp(NameTable::capacityFor(items) * sizeof(NameTable::Slot));
}

}  // namespace varnek
