/*
 * Checks the parsing of LEVEL arguments, the reading of numbered names, and the choice of a
 * range's levels from an unordered list. The range tests build their selectors with the parser, so
 * they cover both steps together.
 */
#include "varnek_tree/level_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnek::cli {
namespace {

// Accepted rows give the upper-cased ends, with an empty last for a single name. Refused rows must
// leave a message, and their selector is not looked at.
TEST(LevelSelector, Table) {
  struct Case {
    const char* text;
    bool ok;
    const char* first;
    const char* last;
  } cases[] = {
      {"map01", true, "MAP01", ""},
      {"MyLevel", true, "MYLEVEL", ""},
      {"map03-Map07", true, "MAP03", "MAP07"},
      {"e2m1-e2m4", true, "E2M1", "E2M4"},
      {"e1m9-e2m1", true, "E1M9", "E2M1"},
      {"map05-map05", true, "MAP05", "MAP05"},
      {"map07-map03", false, "", ""},
      {"map01-e1m1", false, "", ""},
      {"start-end", false, "", ""},
      {"map01-", false, "", ""},
      {"", false, "", ""},
      {"LONGNAME9", false, "", ""},
  };
  for (const Case& c : cases) {
    LevelSelector selector;
    std::string error;
    EXPECT_EQ(parseLevelSelector(c.text, &selector, &error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(error, "") << c.text;
      continue;
    }
    EXPECT_EQ(selector.first, c.first);
    EXPECT_EQ(selector.last, c.last);
  }
}

TEST(LevelNumber, Schemes) {
  EXPECT_EQ(levelNumber("MAP07").scheme, LevelScheme::Map);
  EXPECT_EQ(levelNumber("MAP07").map, 7u);
  EXPECT_EQ(levelNumber("MAP123").map, 123u);
  EXPECT_EQ(levelNumber("E2M14").episode, 2u);
  EXPECT_EQ(levelNumber("E2M14").map, 14u);
  // In turn: no digits, a letter after them, no map number, no episode, a wrong separator, letters
  // for digits, and no pattern at all.
  for (const char* name : {"MAP", "MAP1A", "E1M", "EM1", "E1X1", "MAPXX", "START"}) {
    EXPECT_EQ(levelNumber(name).scheme, LevelScheme::None) << name;
  }
}

TEST(SelectRange, TakesTheSetsLevelsBetweenTheEndsInOrder) {
  std::vector<std::string> names = {"MAP10", "MAP02", "E1M1", "MAP07", "TITLEMAP", "MAP03", "E2M2", "E1M9"};
  LevelSelector maps;
  std::string error;
  ASSERT_TRUE(parseLevelSelector("map03-map10", &maps, &error));
  // MAP03, MAP07 and MAP10 stand at 5, 3 and 0; MAP02 lies below the range and TITLEMAP has no
  // number.
  EXPECT_EQ(selectRange(maps, names), (std::vector<size_t>{5, 3, 0}));
  LevelSelector episodes;
  ASSERT_TRUE(parseLevelSelector("e1m2-e2m2", &episodes, &error));
  // The episode weighs first, so E1M9 precedes E2M2 although 9 is greater than 2; E1M1 falls below
  // the start.
  EXPECT_EQ(selectRange(episodes, names), (std::vector<size_t>{7, 6}));
  LevelSelector none;
  // A range that matches nothing still parses; the emptiness shows only when it meets the set's
  // names.
  ASSERT_TRUE(parseLevelSelector("map40-map50", &none, &error));
  EXPECT_TRUE(selectRange(none, names).empty());
}

}  // namespace
}  // namespace varnek::cli
