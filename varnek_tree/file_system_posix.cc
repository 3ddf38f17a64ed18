/*
 * Identifies, resolves, creates and replaces files, and makes folders, through POSIX calls that
 * report failure in errno. A caller that writes an output resolves the target's links, fills the
 * new file made beside it, then renames that file over the target. The new file shares the
 * target's folder because rename() cannot cross file systems.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <errno.h>
#include <time.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>
#include <utility>

#include "varnek_tree/file_system.h"

namespace varnek::cli {

bool fileIdentity(const std::string& path, FileIdentity* identity) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  identity->device = static_cast<uint64_t>(status.st_dev);
  identity->file = static_cast<uint64_t>(status.st_ino);
  return true;
}

std::string resolvedPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

std::FILE* createFileBeside(const std::string& path, std::string* tempPath) {
  // open() with O_EXCL and mode rw-rw-rw- lets the kernel apply the umask,
  // as for any new file; reading the umask would mean setting it, which
  // races with the files other threads create.  The name is mkstemp's kind:
  // six letters, tried again while taken.
  static std::atomic<uint64_t> counter{0};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Leaves out the array's closing NUL, which must not land in a name.
  constexpr uint64_t kLetterCount = sizeof kLetters - 1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds stay below 2^30, so the shifted seconds do not overlap them; the counter
    // separates calls made in the same instant.
    uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                    (static_cast<uint64_t>(::getpid()) << 16) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
    std::string name = path + ".";
    for (int k = 0; k < 6; ++k) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      // The low bits of such a generator repeat quickly, so the letter comes from the higher ones.
      name += kLetters[(seed >> 33) % kLetterCount];
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      // Only a taken name is worth another try; other errors would come back under the next name
      // too.
      if (errno == EEXIST) continue;
      return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
      ::close(fd);
      ::unlink(name.c_str());
      return nullptr;
    }
    *tempPath = std::move(name);
    return file;
  }
  errno = EEXIST;
  return nullptr;
}

bool makeFolder(const std::string& path, std::string* why) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // Saved first, since the stat() below may overwrite errno. A folder that already exists counts
  // as success.
  const int error = errno;
  struct stat status {};
  if (error == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
  *why = error == EEXIST ? "not a folder" : std::strerror(error);
  return false;
}

bool replaceFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace varnek::cli
