// LEVEL arguments of varnek-tree: one level name (up to 8 characters, any
// case) or a range of numbered names, "map03-map07" or "e2m1-e2m4".
//
// A range takes, of the levels that a set holds, those of the same numbered
// scheme (MAPxx, or ExMy) whose numbers lie between its ends, ordered by
// number: MAPxx by xx; ExMy by episode, then map.  Both ends must be of one
// scheme, the first no greater than the last.
#ifndef VARNEK_VARNEK_TREE_LEVEL_RANGE_H
#define VARNEK_VARNEK_TREE_LEVEL_RANGE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnek::cli {

struct LevelSelector {
  std::string first;  // upper case; the one level when not a range
  std::string last;   // upper case; empty when not a range
  bool isRange() const { return !last.empty(); }
};

/// Parses one LEVEL argument; false with `error` for a usage error.
bool parseLevelSelector(std::string_view text, LevelSelector* selector, std::string* error);

enum class LevelScheme : uint8_t { None, Map, Episode };

/// The number of a level name in its scheme: MAP07 is (Map, 0, 7), E2M4 is
/// (Episode, 2, 4).  Names of no numbered scheme give None.  The name must
/// be upper case.
struct LevelNumber {
  LevelScheme scheme = LevelScheme::None;
  uint32_t episode = 0;
  uint32_t map = 0;
};
LevelNumber levelNumber(std::string_view name);

/// The positions in `names` (upper case, in the set's order) that the range
/// `selector` takes, ordered by number; levels of one number keep their
/// order.
std::vector<size_t> selectRange(const LevelSelector& selector, const std::vector<std::string>& names);

}  // namespace varnek::cli

#endif
