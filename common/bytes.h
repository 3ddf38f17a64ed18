// Little-endian field readers over byte buffers.  Callers check that the
// whole record lies inside the buffer before decoding it.
#ifndef VARNEK_COMMON_BYTES_H
#define VARNEK_COMMON_BYTES_H

#include <cstdint>

namespace varnek {

inline uint16_t readU16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline int16_t readI16(const uint8_t* bytes) {
  return static_cast<int16_t>(readU16(bytes));
}

inline uint32_t readU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace varnek

#endif
