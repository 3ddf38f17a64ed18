/*
 * Does the same file work through the Windows API and the C runtime's descriptors. Both lookups
 * open a handle with no access rights, just to ask about the file, and close it before they look
 * at the answer, so no path leaks it. New files get a name built from the process id and a try
 * number, and a move then puts them in place.
 */
#include <windows.h>

#include <cstdio>
#include <io.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "varnek_tree/file_system.h"

namespace varnek::cli {

bool fileIdentity(const std::string& path, FileIdentity* identity) {
  // Without FILE_FLAG_OPEN_REPARSE_POINT the handle is of the file a link
  // points to.
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Backup semantics let the open succeed for folders as well, so this fails when nothing can be
  // opened under the name.
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) return false;
  identity->device = information.dwVolumeSerialNumber;
  // Widened before the shift, or the high half would be lost: high 1 and low 2 give 0x100000002.
  identity->file = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  return true;
}

std::string resolvedPath(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  char buffer[MAX_PATH + 8];
  const DWORD length = GetFinalPathNameByHandleA(file, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  CloseHandle(file);
  // On success the length excludes the NUL; a buffer too small gives the size needed instead, so a
  // length that reaches the buffer's size means no usable text.
  if (length == 0 || length >= sizeof buffer) return path;
  std::string result(buffer, length);
  // The \\?\ prefix of the answer is not wanted in messages.
  if (result.rfind("\\\\?\\", 0) == 0) result.erase(0, 4);
  return result;
}

std::FILE* createFileBeside(const std::string& path, std::string* tempPath) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%lu-%u", static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    const std::string name = path + suffix;
    // _O_EXCL makes a taken name fail, so threads of one process that try the same suffix cannot
    // share a file.
    const int fd = _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) continue;
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
      _close(fd);
      DeleteFileA(name.c_str());
      return nullptr;
    }
    *tempPath = name;
    return file;
  }
  return nullptr;
}

bool replaceFile(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace varnek::cli
