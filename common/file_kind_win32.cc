#include "common/file_kind.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace varnek {

// The C runtime's stat, which fopen's names go through too (the ANSI code
// page): folders read as _S_IFDIR, and devices and pipes as _S_IFCHR or
// _S_IFIFO where the runtime tells them apart.
FileKind fileKindOf(const char* path) {
  struct _stat64 status {};
  if (::_stat64(path, &status) != 0) return FileKind::Unknown;
  return (status.st_mode & _S_IFMT) == _S_IFREG ? FileKind::Regular : FileKind::Other;
}

// Opening a pipe or a device here does not wait for its other end, so the
// kind is asked of the open stream afterwards.
std::FILE* openRegularFile(const char* path, bool* notRegular) {
  *notRegular = false;
  std::FILE* stream = std::fopen(path, "rb");
  if (stream == nullptr) return nullptr;
  struct _stat64 status {};
  if (::_fstat64(_fileno(stream), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    std::fclose(stream);
    *notRegular = true;
    return nullptr;
  }
  return stream;
}

}  // namespace varnek
