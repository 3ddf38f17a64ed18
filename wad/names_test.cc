/*
 * Checks the name tests on terminated strings and on raw eight-byte arrays, and holds the
 * key-based forms to the same answers as the byte-by-byte ones. The agreement tests only compare
 * the two forms with each other; the literal cases are what pin down the right answer.
 */
#include "wad/names.h"

#include <gtest/gtest.h>

namespace varnek {
namespace {

TEST(IsLevelName, AcceptsOnlyTheTwoForms) {
  struct Case {
    const char* name;
    bool level;
  };
  // "MAP010" and "E1M10" start like valid names and fail only because a digit stands where the NUL
  // must be.
  const Case cases[] = {
      {"MAP01", true},  {"MAP10", true},   {"MAP99", true},  {"MAP00", false},
      {"MAP1", false},  {"MAP010", false}, {"MAPXY", false}, {"map01", false},
      {"E1M1", true},   {"E4M9", true},    {"E0M1", false},  {"E5M1", false},
      {"E1M0", false},  {"E1M10", false},  {"E1X1", false},  {"e1m1", false},
      {"", false},      {"M", false},      {"THINGS", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isLevelName(c.name), c.level) << c.name;
    EXPECT_EQ(isLevelKey(lumpNameKey(c.name)), c.level) << c.name;
  }
  // Kept out of the table because lumpNameKey reads through its argument and cannot take null.
  EXPECT_FALSE(isLevelName(nullptr));
}

TEST(IsLevelName, ReadsDirectoryNamesOfEightBytes) {
  const char padded[8] = {'M', 'A', 'P', '0', '1', 0, 0, 0};
  const char longer[8] = {'M', 'A', 'P', '0', '1', 'A', 'B', 'C'};
  EXPECT_TRUE(isLevelName(padded));
  EXPECT_FALSE(isLevelName(longer));
}

// The key test, which a merge takes for every entry, against the plain one
// over every name of the two forms' letters and digits, one byte changed.
TEST(IsLevelName, KeyTestAgreesWithTheNameTest) {
  // '/' and ':' are the ASCII neighbours of '0' and '9', so they probe both ends of the digit
  // ranges. In isLevelKey '/' minus '0' wraps to a huge unsigned value, which the upper bound
  // rejects.
  const char bytes[] = {0, '/', '0', '1', '4', '5', '9', ':', 'A', 'E', 'M', 'P', 'X', 'm'};
  const char* bases[] = {"MAP01", "MAP10", "MAP00", "E1M1", "E4M9", "E1M10", "MAP010"};
  for (const char* base : bases) {
    for (int at = 0; at < 8; ++at) {
      for (char byte : bytes) {
        // The ninth byte stays zero, so the name can still be printed when its eighth byte is
        // replaced.
        char name[9] = {};
        std::strncpy(name, base, 8);
        name[at] = byte;
        EXPECT_EQ(isLevelKey(lumpNameKey(name)), isLevelName(name)) << name << " at " << at;
      }
    }
  }
}

TEST(SameLumpName, ComparesAtMostEightCharacters) {
  const char things[8] = {'T', 'H', 'I', 'N', 'G', 'S', 0, 0};
  EXPECT_TRUE(sameLumpName(things, "THINGS"));
  EXPECT_FALSE(sameLumpName(things, "THINGS2"));
  EXPECT_FALSE(sameLumpName(things, "things"));

  // Eight characters and no terminator: what follows in memory is not read.
  const char a[12] = {'B', 'L', 'O', 'C', 'K', 'M', 'A', 'P', 'x', 'y', 'z', 0};
  const char b[12] = {'B', 'L', 'O', 'C', 'K', 'M', 'A', 'P', 'q', 'r', 's', 0};
  EXPECT_TRUE(sameLumpName(a, b));
  EXPECT_TRUE(sameLumpName("BLOCKMAPPING", a));

  // Bytes after a shared NUL do not count.
  const char c[8] = {'A', 'B', 0, 'X', 0, 0, 0, 0};
  const char d[8] = {'A', 'B', 0, 'Y', 0, 0, 0, 0};
  EXPECT_TRUE(sameLumpName(c, d));
  EXPECT_TRUE(sameLumpName("", ""));
}

TEST(LumpNameKey, AgreesWithSameLumpName) {
  const char* names[] = {"THINGS", "THINGS2", "things", "", "BLOCKMAPPING", "BLOCKMAP", "A"};
  for (const char* a : names) {
    for (const char* b : names) {
      // Each name also meets itself; the one differing pair that must match is "BLOCKMAPPING" and
      // "BLOCKMAP", equal over eight characters.
      EXPECT_EQ(lumpNameKey(a) == lumpNameKey(b), sameLumpName(a, b)) << a << " / " << b;
    }
  }
  const char c[8] = {'A', 'B', 0, 'X', 0, 0, 0, 0};
  EXPECT_EQ(lumpNameKey(c), lumpNameKey("AB"));
}

}  // namespace
}  // namespace varnek
