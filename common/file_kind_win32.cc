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

}  // namespace varnek
