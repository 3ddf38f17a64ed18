/*
 * Rewrites one memory file in place for each input, so the path stays the same from run to run.
 * The folder, paths and descriptor are process-wide state that makeInputFile must set before the
 * other functions are used.
 */
#include "fuzz/input_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace varnek::fuzz {
namespace {

std::string folder;
std::string inputPath;
std::vector<std::string> others;
int inputFd = -1;

// The files go first, since rmdir only removes an empty folder.
void removeFolder() {
  if (!inputPath.empty()) unlink(inputPath.c_str());
  for (const std::string& other : others) unlink(other.c_str());
  if (!folder.empty()) rmdir(folder.c_str());
}

}  // namespace

void makeInputFile(const char* tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + tag + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  folder = pattern;
  inputPath = folder + "/input.wad";
  // The descriptor must stay open, because the link resolves through it.
  inputFd = memfd_create(tag, 0);
  if (inputFd < 0 ||
      symlink(("/proc/self/fd/" + std::to_string(inputFd)).c_str(), inputPath.c_str()) != 0) {
    std::perror("memfd");
    std::abort();
  }
  std::atexit(removeFolder);
}

const std::string& inputFilePath() { return inputPath; }
const std::string& inputFolder() { return folder; }

std::string keepInFolder(const std::string& name) {
  // Only records the path; nothing is created here.
  others.push_back(folder + "/" + name);
  return others.back();
}

void setInputFile(const uint8_t* data, size_t size) {
  // Emptying first drops a longer predecessor's tail: 4 bytes after 10 leave 4.
  if (ftruncate(inputFd, 0) != 0) std::abort();
  if (size != 0 && pwrite(inputFd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
}

}  // namespace varnek::fuzz
