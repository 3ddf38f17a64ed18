// Reads at a file offset without the stream's position, behind one small
// interface: the platform calls live in file_read_posix.cc and
// file_read_win32.cc, one of which the build picks.
#ifndef VARNEK_COMMON_FILE_READ_H
#define VARNEK_COMMON_FILE_READ_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace varnek {

/// Reads up to `size` bytes at byte `offset` of the file open as `stream`
/// into `out`, and returns how many it read: fewer only at the end of the
/// file or on a read error.  Several threads may read one stream this way
/// at once.  The stream's buffer is never used; its position is left alone
/// on POSIX systems and may move on Windows, so a caller that also reads
/// the stream itself seeks before doing so.
size_t readFileAt(std::FILE* stream, uint64_t offset, size_t size, uint8_t* out);

}  // namespace varnek

#endif
