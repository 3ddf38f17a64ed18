#include "common/file_kind.h"

#include <sys/stat.h>

namespace varnek {

FileKind fileKindOf(const char* path) {
  struct stat status {};
  if (::stat(path, &status) != 0) return FileKind::Unknown;
  return S_ISREG(status.st_mode) ? FileKind::Regular : FileKind::Other;
}

}  // namespace varnek
