// zlib inflation with a ceiling on the output, for the compressed node
// lumps (ZNOD, ZGLN, ZGL2, ZGL3).  A lump is outside input: a few kilobytes
// of deflate data can claim gigabytes of output, so the output is grown as it
// comes and refused the moment it passes the limit.
#ifndef VARNEK_TREE_INFLATE_H
#define VARNEK_TREE_INFLATE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_reader.h"

namespace varnek::tree {

enum class InflateStatus : uint8_t { Ok, TooLarge, Damaged };

/// Inflates the zlib stream (RFC 1950) `compressed` into `out`, growing `out` as output comes
/// (never sized up front from the limit); refuses with TooLarge as soon as more than `limit`
/// bytes would come out; Damaged for a bad header, bad data, a wrong checksum or a stream that
/// ends early.
/// Bytes after the end of the stream are ignored.  On Ok `out` holds exactly the inflated bytes
/// and its capacity never grew beyond `limit + 1` bytes; on failure `out` is empty.
InflateStatus inflateLimited(ByteSpan compressed, size_t limit, std::vector<uint8_t>* out);

/// The output limit for a compressed lump of `compressedSize` bytes: 1 MiB + 64 x the size
/// (saturating at SIZE_MAX).  Real node lumps inflate about 2:1.
size_t inflateLimitFor(size_t compressedSize);

}  // namespace varnek::tree

#endif
