#include "testing/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace varnek::testing {

TempDir::TempDir() {
  // The system's temporary folder (TMPDIR on POSIX, TEMP on Windows) and a
  // random name, until one is free: portable, where mkdtemp is POSIX only.
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "varnek-test-%08x%08x", random(), random());
    const std::filesystem::path candidate = base / name;
    if (std::filesystem::create_directory(candidate, error)) {
      // Forward slashes: the tests join names with "/", which Windows takes too.
      path_ = candidate.generic_string();
      return;
    }
  }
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
