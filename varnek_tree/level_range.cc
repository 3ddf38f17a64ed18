/*
 * Turns a LEVEL argument into a selector and a range selector into positions in a set's name list.
 * Both steps rest on levelNumber, which reads a name as a scheme with an episode and a map number.
 * Parsing refuses ranges with unnumbered, mixed or reversed ends, and selectRange relies on that:
 * it expects a selector that passed as a range.
 */
#include "varnek_tree/level_range.h"

#include <algorithm>

#include "wad/names.h"

namespace varnek::cli {
namespace {

constexpr size_t kMaxNameLength = 8;


bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from `at` to the end or to a non-digit; false for none.  Names are
// at most 8 characters, so the value always fits.
bool readNumber(std::string_view text, size_t* at, uint32_t* value) {
  size_t start = *at;
  *value = 0;
  while (*at < text.size() && isDigit(text[*at])) {
    *value = *value * 10 + static_cast<uint32_t>(text[*at] - '0');
    ++*at;
  }
  // At least one digit was read; `at` now stands on the first character after them.
  return *at > start;
}

bool validName(std::string_view name, std::string_view argument, std::string* error) {
  if (name.empty()) {
    *error = "empty level name in '" + std::string(argument) + "'";
    return false;
  }
  if (name.size() > kMaxNameLength) {
    *error = "level name '" + std::string(name) + "' is longer than 8 characters";
    return false;
  }
  return true;
}

// Compares numbers of one scheme; the scheme itself is not looked at. MAPxx names have episode 0
// on both sides, so the map decides.
bool before(const LevelNumber& a, const LevelNumber& b) {
  return a.episode != b.episode ? a.episode < b.episode : a.map < b.map;
}

}  // namespace

// The whole name must fit the pattern: E2M14 reads 2, steps over the M, reads 14 and ends there,
// while MAP1A stops at the A and stays None. Leading zeros do not count, so MAP7 and MAP07 are
// equal.
LevelNumber levelNumber(std::string_view name) {
  LevelNumber number;
  size_t at = 0;
  uint32_t value = 0;
  // Must come before any digits are read, as the length limit is what keeps the value within 32
  // bits.
  if (name.size() > kMaxNameLength) return number;
  if (name.substr(0, 3) == "MAP") {
    at = 3;
    if (readNumber(name, &at, &value) && at == name.size()) {
      number.scheme = LevelScheme::Map;
      number.map = value;
    }
    return number;
  }
  if (name.size() >= 4 && name[0] == 'E') {
    at = 1;
    uint32_t episode = 0;
    if (!readNumber(name, &at, &episode) || at >= name.size() || name[at] != 'M') return number;
    ++at;
    if (readNumber(name, &at, &value) && at == name.size()) {
      number.scheme = LevelScheme::Episode;
      number.episode = episode;
      number.map = value;
    }
  }
  return number;
}

bool parseLevelSelector(std::string_view text, LevelSelector* selector, std::string* error) {
  *selector = LevelSelector{};
  // The first dash splits the text, so a name that contains one cannot be picked singly. With
  // "map01-" the last name is empty and validName refuses it.
  size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (!validName(text, text, error)) return false;
    selector->first = upperName(text);
    return true;
  }
  std::string first = upperName(text.substr(0, dash));
  std::string last = upperName(text.substr(dash + 1));
  if (!validName(first, text, error) || !validName(last, text, error)) return false;
  LevelNumber a = levelNumber(first);
  LevelNumber b = levelNumber(last);
  if (a.scheme == LevelScheme::None || a.scheme != b.scheme) {
    *error = "level range '" + std::string(text) + "' does not run between two MAPxx or two ExMy names";
    return false;
  }
  // Equal ends pass, as a range of one number.
  if (before(b, a)) {
    *error = "level range '" + std::string(text) + "' runs backwards";
    return false;
  }
  selector->first = std::move(first);
  selector->last = std::move(last);
  return true;
}

std::vector<size_t> selectRange(const LevelSelector& selector, const std::vector<std::string>& names) {
  LevelNumber low = levelNumber(selector.first);
  LevelNumber high = levelNumber(selector.last);
  std::vector<std::pair<LevelNumber, size_t>> taken;
  for (size_t i = 0; i < names.size(); ++i) {
    LevelNumber number = levelNumber(names[i]);
    // The scheme is tested first because before() would compare numbers of different schemes as if
    // they were alike.
    if (number.scheme != low.scheme || before(number, low) || before(high, number)) continue;
    taken.push_back({number, i});
  }
  std::stable_sort(taken.begin(), taken.end(),
                   [](const auto& a, const auto& b) { return before(a.first, b.first); });
  std::vector<size_t> positions;
  positions.reserve(taken.size());
  for (const auto& item : taken) positions.push_back(item.second);
  return positions;
}

}  // namespace varnek::cli
