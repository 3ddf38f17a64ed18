// A directory of its own for one test's files, removed with everything in it.
#ifndef VARNEK_TESTING_TEMP_DIR_H
#define VARNEK_TESTING_TEMP_DIR_H

#include <string>

#include "testing/wad_builder.h"

namespace varnek::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// path() + "/" + name
  std::string file(const std::string& name) const;
  /// Writes `wad` as `name` and returns its full path.
  std::string write(const std::string& name, const WadBuilder& wad) const;
  std::string writeBytes(const std::string& name, const Bytes& bytes) const;

 private:
  std::string path_;
};

}  // namespace varnek::testing

#endif
