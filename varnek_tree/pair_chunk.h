// What diff, stats, check and report share about their run over lines of
// sets (pairs, or check's one set; stats' one set or two): the lines of the
// command line or of a --pairs file, and the lines of a chunk opened at
// once, their levels picked, so that the levels of every line of the chunk
// share the threads.
#ifndef VARNEK_VARNEK_TREE_PAIR_CHUNK_H
#define VARNEK_VARNEK_TREE_PAIR_CHUNK_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "varnek_tree/io.h"
#include "varnek_tree/level_range.h"
#include "varnek_tree/level_sides.h"
#include "varnek_tree/pairs_file.h"
#include "varnek_tree/progress_bar.h"

namespace varnek::cli {

/// One line of a chunk, open while the chunk runs: a pair of sets, or
/// check's one set.
struct OpenPair {
  OpenedSet sets[2];  // sets[1] unused for one set
  std::vector<std::string> names;  // the levels picked, in order
  uint64_t tag = 0;                // the --pairs file's line, or 0
  // sets[0] indexed before its chunk opened (stats reads its levels to
  // tell its operands apart), and the warnings of that index, told when
  // the chunk opens as those of any other set are.
  bool firstIndexed = false;
  std::string firstWarnings;
};

/// A level of a chunk: its pair's place in the chunk and its own in that
/// pair's names.
struct ChunkItem {
  size_t pair;
  size_t level;
};

/// The pairs of a run: the file `pairsFile` read, or, when it is "", the
/// one pair of `sets` and `levels`, whose sets are opened into `opened` (a
/// set that does not open ends the run at once).  False, with the messages
/// written to standard error, when the run cannot start.  Each line has
/// `setCount` sets (1 or 2).
bool pairsOfRun(const std::string (&sets)[2], const std::vector<LevelSelector>& levels,
                const std::string& pairsFile, const Io& io, std::vector<PairLine>* pairs,
                std::unique_ptr<OpenPair>* opened, int setCount = 2);

/// Opens pairs[first] .. pairs[first + count - 1] into `open` (the first
/// from `*opened` when that is not null, which is then taken), indexes
/// their sets (but a first set indexed already) and picks their levels,
/// one item each in `items`; `tagged` in a run of --pairs.  Each line has
/// `setCount` sets (1 or 2).  Messages go to standard error, the bar
/// cleared first.  False when a line had trouble: a set that did not open
/// (the line is left out) or a range that took no level.
bool openChunk(const std::vector<PairLine>& pairs, size_t first, size_t count, bool tagged, const Io& io,
               ProgressBar* progress, std::unique_ptr<OpenPair>* opened,
               std::vector<std::unique_ptr<OpenPair>>* open, std::vector<ChunkItem>* items, int setCount = 2);

}  // namespace varnek::cli

#endif
