#include "common/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace varnek {

FileKind fileKindOf(const char* path) {
  struct stat status {};
  if (::stat(path, &status) != 0) return FileKind::Unknown;
  return S_ISREG(status.st_mode) ? FileKind::Regular : FileKind::Other;
}

std::FILE* openRegularFile(const char* path, bool* notRegular) {
  *notRegular = false;
  // A FIFO opened for reading without blocking returns at once, writer or
  // not; a regular file takes no notice of the flag, which is cleared below.
  int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    *notRegular = true;
    return nullptr;
  }
  int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* stream = ::fdopen(descriptor, "rb");
  if (stream == nullptr) {
    int error = errno;
    ::close(descriptor);
    errno = error;
  }
  return stream;
}

}  // namespace varnek
