/*
 * Gives files an identity, makes folders and replaces whole files through POSIX calls. A write
 * goes to a temporary file beside the target, which is renamed over it only once every byte is
 * written and the descriptor closed; a failure before that leaves the old file as it was.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "varnek_tree/output_files.h"

namespace varnek::cli {
namespace {

// Atomic, so that threads writing at the same time draw different numbers.
std::atomic<unsigned> temporaryCount{0};

}  // namespace

FileIdentity identityOf(const std::string& path) {
  struct stat info;
  FileIdentity identity;
  // stat follows links, so a link gets the identity of the file it leads to.
  if (stat(path.c_str(), &info) != 0) return identity;
  identity.exists = true;
  identity.folder = S_ISDIR(info.st_mode);
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.file = static_cast<uint64_t>(info.st_ino);
  return identity;
}

bool makeFolder(const std::string& path, std::string* why) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  const int error = errno;
  if (error == EEXIST) {
    // EEXIST comes for a plain file of that name too, so the kind has to be looked up.
    if (identityOf(path).folder) return true;
    *why = "not a folder";
    return false;
  }
  *why = std::strerror(error);
  return false;
}

bool writeFileReplacing(const std::string& path, std::string_view data, std::string* why) {
  // The temporary name: hidden, this process's, and one no other writer
  // of this process takes.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const size_t base = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
    temporary = path.substr(0, base) + "." + path.substr(base) + ".tmp" + std::to_string(getpid()) + "-" +
                std::to_string(temporaryCount.fetch_add(1));
    // O_EXCL makes a taken name fail instead of opening that file. Only this failure is tried
    // again, with the next number, up to 100 times.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  int error = 0;
  while (done < data.size()) {
    const ssize_t wrote = write(fd, data.data() + done, data.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write that returns 0 sets no errno, so EIO stands in; an error of 0 would let the rename
      // go ahead.
      error = wrote < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(wrote);
  }
  // Closes after a failed write too, but keeps the first error as the one to report.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    *why = std::strerror(error);
    return false;
  }
  return true;
}

}  // namespace varnek::cli
