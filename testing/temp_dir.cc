#include "testing/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace varnek::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/varnek-test-XXXXXX";
  if (char* made = mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::write(const std::string& name, const WadBuilder& wad) const {
  return writeBytes(name, wad.build());
}

std::string TempDir::writeBytes(const std::string& name, const Bytes& bytes) const {
  std::string full = file(name);
  if (std::FILE* out = std::fopen(full.c_str(), "wb")) {
    // An empty vector may hold no buffer at all, and fwrite wants one.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  return full;
}

}  // namespace varnek::testing
