// Levels of a WAD as raw lumps, read through the library and written back:
// what the corpus fixture needs to make its inputs and what the tests need
// to rewrite levels.  Nothing here depends on GoogleTest.
#ifndef VARNEK_TESTS_CORPUS_LEVEL_LUMPS_H
#define VARNEK_TESTS_CORPUS_LEVEL_LUMPS_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/wad_builder.h"

namespace varnek::corpus {

using testing::Bytes;

/// The level names of a WAD's directory (E1M1, MAP01, ...), in directory
/// order; empty when the file cannot be read.
std::vector<std::string> levelNames(const std::string& wadPath);

/// One level as its lumps: the marker's name and the lumps behind it, in
/// directory order.
struct LevelLumps {
  std::string name;
  std::vector<std::pair<std::string, Bytes>> lumps;

  /// The lump called `lumpName`, or null.
  Bytes* find(const std::string& lumpName);
  const Bytes* find(const std::string& lumpName) const;
  /// Appends the marker and the lumps.
  void addTo(testing::WadBuilder& wad) const;
};

/// Reads level `name` of the WAD at `wadPath` through the library: the
/// level lumps right behind the marker, up to the first other lump.
std::optional<LevelLumps> readLevel(const std::string& wadPath, const std::string& name);

/// Every level of the WAD at `wadPath`, in directory order; none when the
/// file or one of its levels cannot be read.
std::optional<std::vector<LevelLumps>> readLevels(const std::string& wadPath);

}  // namespace varnek::corpus

#endif
