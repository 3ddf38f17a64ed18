// The --pairs file of `varnek-tree diff`: one comparison per line,
// "SET1 SET2 [LEVEL...]", words split by blanks or tabs.  Blank lines and
// lines whose first word starts with '#' are skipped.  A SET is written as
// on the command line (names joined by '+'); names holding blanks cannot be
// given here.  `check` reads the same file with one SET per line:
// "SET [LEVEL...]".
#ifndef VARNEK_VARNEK_TREE_PAIRS_FILE_H
#define VARNEK_VARNEK_TREE_PAIRS_FILE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnek_tree/level_range.h"

namespace varnek::cli {

struct PairLine {
  uint64_t line = 0;  // its number in the file, from 1
  std::string sets[2];  // with one SET per line, sets[1] is empty
  std::vector<LevelSelector> levels;  // empty: every level of SET1
};

/// The largest --pairs file read: far beyond any collection's list.
inline constexpr uint64_t kMostPairsBytes = uint64_t{16} << 20;

/// Parses the text of a --pairs file.  False, with `error` naming the line
/// ("line 3: missing SET2"), on a line of one word or a LEVEL that does not
/// parse; a file of no pair gives "no pair".  With `setsPerLine` 1 every
/// word after the first is a LEVEL, and a file of no line gives "no SET".
bool parsePairs(std::string_view text, std::vector<PairLine>* pairs, std::string* error, int setsPerLine = 2);

/// Reads and parses the file at `path`; false with a line
/// "varnek-tree: PATH: why" in `err` when it cannot be read, is longer than
/// kMostPairsBytes or does not parse.
bool readPairsFile(const std::string& path, std::vector<PairLine>* pairs, std::string* err, int setsPerLine = 2);

}  // namespace varnek::cli

#endif
