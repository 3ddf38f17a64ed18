/*
 * Turns the operands of a run into lines of sets and opens those lines chunk by chunk. Lines from
 * a pairs file are only parsed at first, and their sets open with their chunk. Sets from the
 * command line open at once and are handed on through `opened` to the chunk that starts with them.
 * The picked levels of a chunk end up in one flat list of items that point back into `open`.
 */
#include "varnek_tree/pair_chunk.h"

#include <utility>

namespace varnek::cli {

bool pairsOfRun(const std::string (&sets)[2], const std::vector<LevelSelector>& levels,
                const std::string& pairsFile, const Io& io, std::vector<PairLine>* pairs,
                std::unique_ptr<OpenPair>* opened, int setCount) {
  std::string err;
  if (!pairsFile.empty()) {
    if (readPairsFile(pairsFile, pairs, &err, setCount)) return true;
    writeErr(io, err);
    return false;
  }
  PairLine pair;
  pair.sets[0] = sets[0];
  pair.sets[1] = sets[1];
  pair.levels = levels;
  *opened = std::make_unique<OpenPair>();
  bool ok = true;
  // openSet stands before `&& ok` so that the second set is tried, and its message gathered, even
  // when the first fails.
  for (int i = 0; i < setCount; ++i) ok = openSet(pair.sets[i], io.syntax, &(*opened)->sets[i], &err) && ok;
  if (!ok) {
    writeErr(io, err);
    return false;
  }
  pairs->push_back(std::move(pair));
  return true;
}

bool openChunk(const std::vector<PairLine>& pairs, size_t first, size_t count, bool tagged, const Io& io,
               ProgressBar* progress, std::unique_ptr<OpenPair>* opened,
               std::vector<std::unique_ptr<OpenPair>>* open, std::vector<ChunkItem>* items, int setCount) {
  bool ok = true;
  for (size_t k = first; k < first + count; ++k) {
    // The move leaves `*opened` null, so only the first line of the chunk can take it.
    std::unique_ptr<OpenPair> pair = std::move(*opened);
    std::string err;
    bool setsOpen = true;
    if (pair == nullptr) {
      pair = std::make_unique<OpenPair>();
      for (int i = 0; i < setCount; ++i) {
        setsOpen = openSet(pairs[k].sets[i], io.syntax, &pair->sets[i], &err) && setsOpen;
      }
    }
    pair->tag = tagged ? pairs[k].line : 0;
    if (!setsOpen) {
      clearProgress(progress);
      writeErr(io, err);
      ok = false;
      // The line is dropped, but the rest of the chunk still opens.
      continue;
    }
    for (int i = 0; i < setCount; ++i) {
      if (i == 0 && pair->firstIndexed) {
        err += pair->firstWarnings;
      } else {
        indexSet(&pair->sets[i], &err);
      }
    }
    // A range that takes no level marks the run as failed, yet the pair stays in the chunk.
    if (!pickLevels(pairs[k].levels, pair->sets[0].levels, pair->sets[0].set.displayName, &pair->names, &err)) {
      ok = false;
    }
    if (!err.empty()) clearProgress(progress);
    writeErr(io, err);
    for (size_t level = 0; level < pair->names.size(); ++level) items->push_back(ChunkItem{open->size(), level});
    open->push_back(std::move(pair));
  }
  return ok;
}

}  // namespace varnek::cli
