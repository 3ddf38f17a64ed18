// zlib inflation with a ceiling on the output, for the compressed node
// lumps (ZNOD, ZGLN, ZGL2, ZGL3).  A lump is outside input: a few kilobytes
// of deflate data can claim gigabytes of output, so the output is grown as it
// comes and refused the moment it passes the limit; and a reader that knows
// how much it needs inflates no further than that.
#ifndef VARNEK_TREE_INFLATE_H
#define VARNEK_TREE_INFLATE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/byte_reader.h"

namespace varnek::tree {

enum class InflateStatus : uint8_t { Ok, TooLarge, Damaged };

/// A zlib stream (RFC 1950) inflated a piece at a time into `out`, as far as
/// its reader asks: a compressed tree is inflated as far as its counts
/// reach.  `out` always holds exactly the bytes inflated so far, and its
/// capacity never grows beyond `limit + 1` bytes, nor much beyond what was
/// asked for.
class PartialInflater {
 public:
  PartialInflater(ByteSpan compressed, size_t limit, std::vector<uint8_t>* out);
  ~PartialInflater();
  PartialInflater(const PartialInflater&) = delete;
  PartialInflater& operator=(const PartialInflater&) = delete;

  /// Inflates until `out` holds at least `size` bytes or the stream ends.
  /// Ok then (ended() tells which); TooLarge when the limit comes first;
  /// Damaged for a bad header, bad data, a wrong checksum or a stream that
  /// ends early.  After a failure every call fails the same way.
  InflateStatus fill(size_t size);

  /// Whether the stream has ended (its checksum checked).
  bool ended() const { return ended_; }
  /// The compressed bytes after the end of the stream, once it ended.
  size_t trailingBytes() const;

 private:
  InflateStatus grow(size_t size);

  // The z_stream, which must not move once zlib has it, and how far it got.
  struct State;
  ByteSpan compressed_;
  size_t limit_;
  std::vector<uint8_t>* out_;
  std::unique_ptr<State> state_;
  InflateStatus failed_ = InflateStatus::Ok;
  bool ended_ = false;
};

/// Inflates the whole zlib stream `compressed` into `out`, growing `out` as output comes
/// (never sized up front from the limit); refuses with TooLarge as soon as more than `limit`
/// bytes would come out; Damaged as fill says.
/// Bytes after the end of the stream are ignored.  On Ok `out` holds exactly the inflated bytes
/// and its capacity never grew beyond `limit + 1` bytes; on failure `out` is empty.
InflateStatus inflateLimited(ByteSpan compressed, size_t limit, std::vector<uint8_t>* out);

/// The output limit for a compressed lump of `compressedSize` bytes: 1 MiB + 8 x the size
/// (saturating at SIZE_MAX).  Node lumps inflate about 2:1 (at most 2.27:1 in every ZNOD and
/// ZGLN lump zdbsp -z and -g -z wrote from freedoom1 and freedoom2).
size_t inflateLimitFor(size_t compressedSize);

}  // namespace varnek::tree

#endif
