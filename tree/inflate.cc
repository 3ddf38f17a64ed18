#include "tree/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace varnek::tree {
namespace {

// zlib counts in uInt, which is 32 bits on every platform we build for, while
// spans and vectors count in size_t: input and output go to zlib in slices.
constexpr size_t kSlice = std::numeric_limits<uInt>::max();

// Node lumps inflate about 2:1; a first guess of 3:1 usually takes the whole
// output in one piece without zero-filling much that is never used.
size_t firstGuess(size_t compressedSize, size_t cap) {
  size_t guess = compressedSize <= (std::numeric_limits<size_t>::max() - 4096) / 3
                     ? compressedSize * 3 + 4096
                     : cap;
  return std::min(guess, cap);
}

// Owns the z_stream so that every way out of inflateLimited ends it.
struct Inflater {
  z_stream stream{};
  bool started = false;
  ~Inflater() {
    if (started) inflateEnd(&stream);
  }
};

}  // namespace

size_t inflateLimitFor(size_t compressedSize) {
  constexpr size_t kBase = size_t{1} << 20;
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  if (compressedSize > (kMax - kBase) / 64) return kMax;
  return kBase + compressedSize * 64;
}

InflateStatus inflateLimited(ByteSpan compressed, size_t limit, std::vector<uint8_t>* out) {
  out->clear();
  // One byte beyond the limit is room enough to learn that the stream wants more.
  const size_t cap = limit < std::numeric_limits<size_t>::max() ? limit + 1 : limit;

  Inflater inflater;
  z_stream& zs = inflater.stream;
  if (inflateInit(&zs) != Z_OK) return InflateStatus::Damaged;
  inflater.started = true;

  size_t consumed = 0;  // input handed to zlib so far
  size_t produced = 0;
  InflateStatus status = InflateStatus::Damaged;
  for (;;) {
    if (produced == out->size()) {
      if (out->size() >= cap) {
        status = InflateStatus::TooLarge;
        break;
      }
      size_t next = out->empty() ? firstGuess(compressed.size(), cap)
                                 : (out->size() <= cap / 2 ? out->size() * 2 : cap);
      next = std::max(next, out->size() + 1);
      // reserve first: resize alone may round the capacity up past the cap.
      out->reserve(next);
      out->resize(next);
    }
    if (zs.avail_in == 0 && consumed < compressed.size()) {
      size_t slice = std::min(compressed.size() - consumed, kSlice);
      zs.next_in = const_cast<Bytef*>(compressed.data() + consumed);
      zs.avail_in = static_cast<uInt>(slice);
      consumed += slice;
    }
    const size_t room = std::min(out->size() - produced, kSlice);
    zs.next_out = out->data() + produced;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (produced > limit) {
      status = InflateStatus::TooLarge;
      break;
    }
    if (rc == Z_STREAM_END) {
      status = InflateStatus::Ok;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;  // bad header, data or checksum; a dictionary
    // All input taken and room left over, yet no end: the stream was cut short.
    if (zs.avail_in == 0 && consumed == compressed.size() && zs.avail_out > 0) break;
  }
  if (status == InflateStatus::Ok) {
    out->resize(produced);
  } else {
    out->clear();
  }
  return status;
}

}  // namespace varnek::tree
