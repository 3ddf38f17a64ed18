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

}  // namespace

struct PartialInflater::State {
  z_stream stream{};
  size_t consumed = 0;  // input handed to zlib so far
  size_t produced = 0;
};

PartialInflater::PartialInflater(ByteSpan compressed, size_t limit, std::vector<uint8_t>* out)
    : compressed_(compressed), limit_(limit), out_(out), state_(std::make_unique<State>()) {
  out_->clear();
  if (inflateInit(&state_->stream) != Z_OK) {
    state_.reset();
    failed_ = InflateStatus::Damaged;
  }
}

PartialInflater::~PartialInflater() {
  if (state_ != nullptr) inflateEnd(&state_->stream);
}

size_t PartialInflater::trailingBytes() const {
  if (!ended_ || state_ == nullptr) return 0;
  return state_->stream.avail_in + (compressed_.size() - state_->consumed);
}

InflateStatus PartialInflater::fill(size_t size) {
  if (failed_ != InflateStatus::Ok) return failed_;
  if (ended_ || out_->size() >= size) return InflateStatus::Ok;
  failed_ = grow(size);
  if (failed_ != InflateStatus::Ok) out_->clear();
  return failed_;
}

InflateStatus PartialInflater::grow(size_t size) {
  // One byte beyond the limit is room enough to learn that the stream wants more.
  const size_t cap = limit_ < std::numeric_limits<size_t>::max() ? limit_ + 1 : limit_;
  z_stream& zs = state_->stream;
  size_t& produced = state_->produced;
  // The room wanted: what was asked for, or to learn that the limit is passed.
  const size_t wanted = std::min(size, cap);
  out_->resize(out_->capacity() > produced ? std::min(out_->capacity(), cap) : produced);
  for (;;) {
    if (produced == out_->size()) {
      if (out_->size() >= cap) return InflateStatus::TooLarge;
      size_t next = out_->empty() ? firstGuess(compressed_.size(), cap)
                                  : (out_->size() <= cap / 2 ? out_->size() * 2 : cap);
      // Never far beyond the bytes asked for: a reader asks for a section
      // at a time.
      next = std::min(next, std::max(wanted, out_->size() + 1));
      next = std::max(next, out_->size() + 1);
      // reserve first: resize alone may round the capacity up past the cap.
      out_->reserve(next);
      out_->resize(next);
    }
    if (zs.avail_in == 0 && state_->consumed < compressed_.size()) {
      size_t slice = std::min(compressed_.size() - state_->consumed, kSlice);
      zs.next_in = const_cast<Bytef*>(compressed_.data() + state_->consumed);
      zs.avail_in = static_cast<uInt>(slice);
      state_->consumed += slice;
    }
    const size_t room = std::min(out_->size() - produced, kSlice);
    zs.next_out = out_->data() + produced;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (produced > limit_) return InflateStatus::TooLarge;
    if (rc == Z_STREAM_END) {
      ended_ = true;
      out_->resize(produced);
      return InflateStatus::Ok;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) return InflateStatus::Damaged;  // bad header, data or checksum; a dictionary
    // All input taken and room left over, yet no end: the stream was cut short.
    if (zs.avail_in == 0 && state_->consumed == compressed_.size() && zs.avail_out > 0) {
      return InflateStatus::Damaged;
    }
    if (produced >= size) {
      out_->resize(produced);
      return InflateStatus::Ok;
    }
  }
}

size_t inflateLimitFor(size_t compressedSize) {
  constexpr size_t kBase = size_t{1} << 20;
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  if (compressedSize > (kMax - kBase) / 8) return kMax;
  return kBase + compressedSize * 8;
}

InflateStatus inflateLimited(ByteSpan compressed, size_t limit, std::vector<uint8_t>* out) {
  PartialInflater inflater(compressed, limit, out);
  const InflateStatus status = inflater.fill(std::numeric_limits<size_t>::max());
  if (status == InflateStatus::Ok && !inflater.ended()) {
    out->clear();
    return InflateStatus::TooLarge;
  }
  return status;
}

}  // namespace varnek::tree
