/*
 * Pulls levels out of a WAD as named blocks of bytes and appends them to a WAD under construction.
 * Both readers locate a level's marker in the directory and pass its position to one helper, which
 * collects the lumps behind it. Each read opens the WAD anew and returns copies, so nothing is
 * shared between calls.
 */
#include "tests/corpus/level_lumps.h"

#include <cstring>

#include "wad/names.h"
#include "wad/wad_file.h"
#include "wad/wad_stack.h"

namespace varnek::corpus {

namespace {

// A name that fills the whole field has no terminating zero, so the length is bounded by the
// field.
std::string entryName(const LumpEntry& entry) {
  return std::string(entry.name, strnlen(entry.name, sizeof entry.name));
}

bool isLevelLumpName(const std::string& name) {
  for (const char* known : kLevelLumpNames) {
    if (name == known) return true;
  }
  return false;
}

// The count limit also ends a run in which known names repeat; a marker with no level lumps behind
// it gives an empty list, not a failure.
std::optional<LevelLumps> readLevelAt(WadFile& wad, uint32_t markerAt) {
  LevelLumps level;
  level.name = entryName(wad.directory[markerAt]);
  // GL lumps or the next level end the level's run of lumps.
  for (uint32_t at = markerAt + 1;
       at < wad.directory.size() && level.lumps.size() < std::size(kLevelLumpNames); ++at) {
    const LumpEntry& entry = wad.directory[at];
    std::string lumpName = entryName(entry);
    if (!isLevelLumpName(lumpName)) break;
    std::vector<uint8_t> data;
    // One unreadable lump fails the whole level, so callers never get a partial one.
    if (!readLump(&entry, wad, false, &data)) return std::nullopt;
    level.lumps.emplace_back(lumpName, std::move(data));
  }
  return level;
}

}  // namespace

std::vector<std::string> levelNames(const std::string& wadPath) {
  WadFile wad(wadPath);
  std::vector<std::string> names;
  if (wad.status != OpenStatus::Ok) return names;
  for (const LumpEntry& entry : wad.directory) {
    if (isLevelName(entry.name)) names.push_back(entryName(entry));
  }
  return names;
}

// The first of several equal names wins. The pointer goes stale once lumps grows.
Bytes* LevelLumps::find(const std::string& lumpName) {
  for (auto& [name, data] : lumps) {
    if (name == lumpName) return &data;
  }
  return nullptr;
}

const Bytes* LevelLumps::find(const std::string& lumpName) const {
  for (const auto& [name, data] : lumps) {
    if (name == lumpName) return &data;
  }
  return nullptr;
}

// The marker must come first, since reading starts behind it.
void LevelLumps::addTo(testing::WadBuilder& wad) const {
  wad.lump(name);
  for (const auto& [lumpName, data] : lumps) wad.lump(lumpName, data);
}

std::optional<LevelLumps> readLevel(const std::string& wadPath, const std::string& name) {
  WadFile wad(wadPath);
  if (wad.status != OpenStatus::Ok) return std::nullopt;
  const LumpEntry* marker = wad.findFirst(name.c_str());
  if (marker == nullptr) return std::nullopt;
  return readLevelAt(wad, *wad.positionOf(marker));
}

std::optional<std::vector<LevelLumps>> readLevels(const std::string& wadPath) {
  WadFile wad(wadPath);
  if (wad.status != OpenStatus::Ok) return std::nullopt;
  std::vector<LevelLumps> levels;
  for (uint32_t at = 0; at < wad.directory.size(); ++at) {
    if (!isLevelName(wad.directory[at].name)) continue;
    std::optional<LevelLumps> level = readLevelAt(wad, at);
    // One bad level discards those already read.
    if (!level) return std::nullopt;
    levels.push_back(std::move(*level));
  }
  return levels;
}

}  // namespace varnek::corpus
