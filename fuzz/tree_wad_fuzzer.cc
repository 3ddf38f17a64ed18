// Arbitrary bytes as a WAD, through varnek-tree's path: the file opened as
// a set, its levels indexed, each level's
// lumps read, both trees loaded and checked, its lines read and its
// statistics taken; then the verbs themselves, diff and stats, as the
// command runs them, on the file alone and merged over itself.  The checks:
// - every load holds what tree_oracle.h asks of one (checkLoadedTree);
// - the index finds each level it lists by its name (findLevel), and no
//   GL marker belongs to two levels;
// - a set compared with itself merged over itself never differs: diff
//   exits 0 or 2, never 1; stats exits 0 or 2.
// All output is dropped.
//
// The readers open paths, so each input is written once to a memory file
// (fuzz/input_file.h).
//
// Built with VARNEK_FUZZ_OVERALLOCATE, the target also allocates and
// touches 64 KiB per input byte, a fault of the kind the fuzz step's memory
// limits are there to catch: .ci/fuzz runs that build to see them catch it.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/input_file.h"
#include "fuzz/tree_oracle.h"
#include "tree/level_geometry.h"
#include "tree/level_index.h"
#include "tree/load_tree.h"
#include "tree/tree_stats.h"
#include "tree/wad_set.h"
#include "varnek_tree/command.h"
#include "varnek_tree/io.h"

namespace {

using namespace varnek;

std::string inputPath;

// The levels of one set looked at in full; a directory may name thousands.
constexpr size_t kMostLevels = 64;

// Checks the set `spec`; its level names go to `names`.
void checkSet(const std::string& spec, uint32_t pick, std::vector<std::string>* names) {
  names->clear();
  tree::WadSet set;
  std::string error;
  if (!tree::openWadSet(spec, PathSyntax::Posix, &set, &error)) {
    if (error.empty()) __builtin_trap();
    return;
  }
  tree::Findings warnings;
  const tree::LevelList levels = tree::indexLevels(set, &warnings);
  std::set<const LumpEntry*> glMarkers;
  for (size_t k = 0; k < levels.size(); ++k) {
    const tree::LevelRef& level = levels[k];
    names->push_back(level.name);
    if (tree::findLevel(levels, level.name) != &level) __builtin_trap();
    const tree::LumpRef& marker = level.lump(tree::LumpRole::GlMarker);
    if (marker.present() && !glMarkers.insert(marker.entry).second) __builtin_trap();
    if (k >= kMostLevels) continue;
    tree::LevelData data;
    tree::Findings findings;
    if (!tree::readLevelData(level, &data, &findings)) {
      if (!tree::hasError(findings)) __builtin_trap();
      continue;
    }
    tree::LevelGeometry geometry;
    tree::Findings geometryFindings;
    const bool lines = tree::readLevelGeometry(level, &geometry, &geometryFindings);
    for (tree::TreeKind kind : {tree::TreeKind::Normal, tree::TreeKind::Gl}) {
      const tree::LoadedTree loaded = tree::loadTree(data, kind);
      fuzz::checkLoadedTree(loaded, data.lineCount, kind == tree::TreeKind::Gl, pick);
      if (loaded.status == tree::LoadStatus::Ok) {
        const tree::TreeStats stats = tree::computeTreeStats(loaded.tree, lines ? &geometry : nullptr);
        if (stats.nodes != loaded.tree.nodes.size()) __builtin_trap();
      }
    }
  }
}

int runCommand(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  cli::Io io;  // no streams: every write is dropped
  return cli::runVarnekTree(static_cast<int>(arguments.size()), argv.data(), io);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::makeInputFile("varnek-tree-fuzz");
  inputPath = fuzz::inputFilePath();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setInputFile(data, size);
#ifdef VARNEK_FUZZ_OVERALLOCATE
  if (size != 0) {
    std::vector<uint8_t> waste(size << 16);
    std::memset(waste.data(), 1, waste.size());
    if (waste[size - 1] != 1) __builtin_trap();
  }
#endif
  const uint32_t pick = size == 0 ? 0 : data[size / 2];
  const std::string doubled = inputPath + "+" + inputPath;
  std::vector<std::string> names;
  checkSet(inputPath, pick, &names);

  // The verbs on every level; past kMostLevels on the first and the last
  // only, named, so that a run stays short.
  std::vector<std::string> levels;
  if (names.size() > kMostLevels) levels = {names.front(), names.back()};
  auto command = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), levels.begin(), levels.end());
    return runCommand(std::move(arguments));
  };
  const int diff = command({"varnek-tree", "diff", "-j1", "-q", inputPath, doubled});
  if (diff != 0 && diff != 2) __builtin_trap();
  const int gl = command({"varnek-tree", "diff", "-j1", "-q", "--tree=gl", doubled, inputPath});
  if (gl != 0 && gl != 2) __builtin_trap();
  const int stats = command({"varnek-tree", "stats", "-j1", "--format=json", inputPath});
  if (stats != 0 && stats != 2) __builtin_trap();
  return 0;
}
