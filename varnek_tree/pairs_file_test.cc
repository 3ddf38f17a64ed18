/*
 * Feeds text straight to parsePairs, without a file, and checks the entries it yields and the
 * exact messages for faults. Both tests use the default of two sets per line.
 */
#include "varnek_tree/pairs_file.h"

#include <gtest/gtest.h>

namespace varnek::cli {
namespace {

TEST(PairsFile, LinesOfSetsAndLevels) {
  std::vector<PairLine> pairs;
  std::string error;
  ASSERT_TRUE(parsePairs("# maps against their rebuilds\n"
                         "doom2+a.wad  a-built.wad\tmap01 MAP03-map05\r\n"
                         "\n"
                         "   \t\n"
                         "b.wad b2.wad",
                         &pairs, &error))
      << error;
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].line, 2u);
  EXPECT_EQ(pairs[0].sets[0], "doom2+a.wad");
  EXPECT_EQ(pairs[0].sets[1], "a-built.wad");
  ASSERT_EQ(pairs[0].levels.size(), 2u);
  EXPECT_EQ(pairs[0].levels[0].first, "MAP01");
  EXPECT_EQ(pairs[0].levels[1].last, "MAP05");
  EXPECT_EQ(pairs[1].line, 5u);
  EXPECT_EQ(pairs[1].sets[1], "b2.wad");
  EXPECT_TRUE(pairs[1].levels.empty());
}

TEST(PairsFile, FaultsNameTheirLine) {
  using namespace std::literals;
  struct Case {
    std::string_view text;
    const char* error;
  } cases[] = {
      {"a.wad b.wad\nc.wad\n", "line 2: missing SET2"},
      {"a b map01-e1m1", "line 1: level range 'map01-e1m1' does not run between two MAPxx or two ExMy names"},
      {"# nothing\n\n", "no pair"},
      {"a.wad b.wad\n# \0 is fine here\nc.wad d.wad\0x.wad\n"sv, "line 3: a NUL byte in a word"},
      {"", "no pair"},
  };
  for (const Case& c : cases) {
    std::vector<PairLine> pairs;
    std::string error;
    EXPECT_FALSE(parsePairs(c.text, &pairs, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace varnek::cli
