// A bounded little-endian cursor over a span of bytes.  Every read checks
// that its bytes lie inside the span; a read that would run past the end
// reads nothing, returns false and leaves the cursor where it was, so a
// decoder written with it cannot read outside its lump whatever the counts
// inside the lump claim.
#ifndef VARNEK_COMMON_BYTE_READER_H
#define VARNEK_COMMON_BYTE_READER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/bytes.h"

namespace varnek {

using ByteSpan = std::span<const uint8_t>;

class ByteReader {
 public:
  explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }
  bool atEnd() const { return position_ == bytes_.size(); }

  /// True when `count` records of `size` bytes each are left, computed
  /// without overflow: the check to make before sizing anything by a count.
  bool holds(uint64_t count, uint64_t size) const {
    return size == 0 || count <= remaining() / size;
  }

  bool skip(size_t count) {
    if (count > remaining()) return false;
    position_ += count;
    return true;
  }

  /// The next `count` bytes as a span, and the cursor moved past them.
  bool take(size_t count, ByteSpan* out) {
    if (count > remaining()) return false;
    *out = bytes_.subspan(position_, count);
    position_ += count;
    return true;
  }

  bool u8(uint8_t* out) {
    if (remaining() < 1) return false;
    *out = bytes_[position_++];
    return true;
  }
  bool u16(uint16_t* out) {
    if (remaining() < 2) return false;
    *out = readU16(bytes_.data() + position_);
    position_ += 2;
    return true;
  }
  bool i16(int16_t* out) {
    uint16_t value;
    if (!u16(&value)) return false;
    *out = static_cast<int16_t>(value);
    return true;
  }
  bool u32(uint32_t* out) {
    if (remaining() < 4) return false;
    *out = readU32(bytes_.data() + position_);
    position_ += 4;
    return true;
  }
  bool i32(int32_t* out) {
    uint32_t value;
    if (!u32(&value)) return false;
    *out = static_cast<int32_t>(value);
    return true;
  }

  /// True when the next bytes are `signature` (4 characters); reads nothing.
  bool startsWith(const char* signature) const {
    return remaining() >= 4 && std::memcmp(bytes_.data() + position_, signature, 4) == 0;
  }

 private:
  ByteSpan bytes_;
  size_t position_ = 0;
};

}  // namespace varnek

#endif
