// What kind of file a path names, asked of the system without opening it,
// and an open for reading that never waits on what is not a file, behind one
// small interface: the platform calls live in file_kind_posix.cc and
// file_kind_win32.cc, one of which the build picks.
#ifndef VARNEK_COMMON_FILE_KIND_H
#define VARNEK_COMMON_FILE_KIND_H

#include <cstdint>
#include <cstdio>

namespace varnek {

enum class FileKind : uint8_t {
  /// Nothing could be learned: no such file, or a folder on the way that
  /// may not be searched.  An open then tells why.
  Unknown,
  /// A file of bytes that can be sought in and read to its end.
  Regular,
  /// Something else: a folder, a FIFO, a socket, a character or block
  /// device.  Opening a FIFO waits for a writer, and none of these reads as
  /// a file of known size.
  Other,
};

/// The kind of what `path` names, through symbolic links.  Nothing is opened.
FileKind fileKindOf(const char* path);

/// Opens `path` for reading as fopen(path, "rb") would, but only a regular
/// file: anything else is closed again at once, without waiting for a FIFO's
/// writer, and `*notRegular` is set.  So a FIFO that takes a file's place
/// after fileKindOf looked cannot hold the open either.  Null with errno set
/// when the open fails.
std::FILE* openRegularFile(const char* path, bool* notRegular);

}  // namespace varnek

#endif
