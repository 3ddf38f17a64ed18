// The key of a directory name, and a hash table from name keys to the first
// item of each name, for the first-match lookups of a stack's merged
// directory.  Open addressing with linear probing; nothing is ever
// removed, so a lookup is a short run of probes whatever the number of names.
#ifndef VARNEK_WAD_NAME_TABLE_H
#define VARNEK_WAD_NAME_TABLE_H

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "common/memory.h"

namespace varnek {

/// The key of an 8-byte directory name, as lumpNameKey computes it, from
/// one load: the bytes from the first NUL on are cleared.
inline uint64_t directoryNameKey(const char name[8]) {
  uint64_t bytes;
  std::memcpy(&bytes, name, 8);
  // Little-endian view: byte i of the name is bits 8i..8i+7.  The lowest
  // flagged byte of this classic test is the first NUL byte.
  const uint64_t zeros = (bytes - 0x0101010101010101ull) & ~bytes & 0x8080808080808080ull;
  if (zeros == 0) return bytes;
  const int firstZero = __builtin_ctzll(zeros) / 8;
  return firstZero == 0 ? 0 : bytes & (~uint64_t{0} >> (64 - 8 * firstZero));
}

class NameTable {
 public:
  static constexpr uint32_t kFree = 0xFFFFFFFFu;

  NameTable() = default;
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  // 12 bytes, not 16: the table of a big merge is far larger than the
  // caches, and its size is paid in page faults and misses.
  struct Slot {
    uint32_t keyHalves[2] = {0, 0};
    uint32_t first = kFree;  // kFree: the slot is free

    uint64_t key() const {
      uint64_t key;
      std::memcpy(&key, keyHalves, 8);
      return key;
    }
  };

  /// The slots a table needs for `names` keys without growing: a power of
  /// two, at least twice the keys.  A fuller table's lookups more often
  /// take a second probe, a branch that the data decides: at three quarters
  /// full the sectors case, two flat lookups per sector, took 2.3 times as
  /// long, and at half full 1.7 times.
  static size_t capacityFor(size_t names) {
    size_t capacity = 16;
    while (capacity < names * 2) capacity *= 2;
    return capacity;
  }

  /// Makes room for `names` keys without growing.
  void reserve(size_t names) {
    const size_t capacity = capacityFor(names);
    if (capacity > capacity_) rehash(capacity, nullptr);
  }

  /// Moves the table into `room`, `capacity` slots (capacityFor a number of
  /// names) that the caller keeps alive as long as the table; a table that
  /// outgrows them later moves to memory of its own.  A room no larger
  /// than the table's is not taken.
  void useRoom(Slot* room, size_t capacity) {
    if (room != nullptr && capacity > capacity_) rehash(capacity, room);
  }

  /// The slot of `key`, or null.
  Slot* find(uint64_t key) {
    if (capacity_ == 0) return nullptr;
    for (size_t i = home(key);; i = (i + 1) & mask_) {
      if (slots_[i].first == kFree) return nullptr;
      if (slots_[i].key() == key) return &slots_[i];
    }
  }

  /// Every slot, free or not.
  std::span<Slot> slots() { return {slots_, capacity_}; }

  /// Where a lookup of `key` starts, for a prefetch: a big merge's table is
  /// far larger than the caches, and names in directory order hit it at
  /// random.
  const Slot* firstProbe(uint64_t key) const { return slots_ + (capacity_ == 0 ? 0 : home(key)); }

  /// The slot of `key`; a new one holds `first` (not kFree).
  Slot& insert(uint64_t key, uint32_t first, bool* inserted) {
    if ((used_ + 1) * 2 > capacity_) rehash(capacity_ == 0 ? 16 : capacity_ * 2, nullptr);
    size_t i = home(key);
    for (; slots_[i].first != kFree; i = (i + 1) & mask_) {
      if (slots_[i].key() == key) {
        *inserted = false;
        return slots_[i];
      }
    }
    ++used_;
    *inserted = true;
    std::memcpy(slots_[i].keyHalves, &key, 8);
    slots_[i].first = first;
    return slots_[i];
  }

 private:
  // Names share most of their bits and differ in their last characters, the
  // high bytes of the key: every bit must reach the top bits that pick the
  // slot.  The key is mixed with a secret of the process first, so that a
  // crafted directory cannot put thousands of names on one slot.
  size_t home(uint64_t key) const {
    uint64_t mixed = (key ^ seed_) * 0x9E3779B97F4A7C15ull;
    mixed ^= mixed >> 32;
    mixed *= 0xD6E8FEB86659FD93ull;
    return static_cast<size_t>(mixed >> shift_);
  }

  // Into `room` when given, else into memory of the table's own.
  void rehash(size_t capacity, Slot* room) {
    std::vector<Slot> oldOwned = std::move(owned_);
    const Slot* old = slots_;
    const size_t oldCapacity = capacity_;
    owned_ = std::vector<Slot>();
    if (room == nullptr) {
      // A big merge's table is mostly page faults when first filled.
      owned_.reserve(capacity);
      adviseHugePages(owned_.data(), capacity * sizeof(Slot));
      owned_.assign(capacity, Slot{});
      room = owned_.data();
    } else {
      std::fill(room, room + capacity, Slot{});
    }
    slots_ = room;
    capacity_ = capacity;
    mask_ = capacity - 1;
    shift_ = 64 - __builtin_ctzll(capacity);
    used_ = 0;
    bool inserted;
    for (size_t i = 0; i < oldCapacity; ++i) {
      if (old[i].first != kFree) insert(old[i].key(), old[i].first, &inserted);
    }
  }

  static uint64_t processSecret();

  Slot* slots_ = nullptr;  // capacity_ slots: owned_'s, or a room the owner keeps
  size_t capacity_ = 0;
  std::vector<Slot> owned_;
  size_t mask_ = 0;
  int shift_ = 63;
  uint64_t seed_ = processSecret();
  size_t used_ = 0;
};

}  // namespace varnek

#endif
