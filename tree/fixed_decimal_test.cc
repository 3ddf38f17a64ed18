/*
 * Checks the decimal text in two ways: against a table of expected strings that covers both signs,
 * the ends of the range and trimmed zeros, and by converting all 65536 fractions of one unit back
 * to their raw values.
 */
#include "tree/fixed_decimal.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace varnek::tree {
namespace {

// Offsets are added to the signed raw value, so a positive one moves a negative number towards
// zero: -384 + 0x4000 is -383.75, while -336 - 0x8000 is -336.5.
TEST(FixedDecimal, Table) {
  struct Case {
    Fixed raw;
    const char* text;
  } cases[] = {
      {0, "0"},
      {tree::fixedFromInt(416), "416"},
      {tree::fixedFromInt(-336), "-336"},
      {tree::fixedFromInt(-336) - 0x8000, "-336.5"},
      {tree::fixedFromInt(128) + 1, "128.0000152587890625"},
      {1, "0.0000152587890625"},
      {-1, "-0.0000152587890625"},
      {0x4000, "0.25"},
      {0xFFFF, "0.9999847412109375"},
      {tree::fixedFromInt(1704) + 0x8000, "1704.5"},
      {tree::fixedFromInt(-384) + 0x4000, "-383.75"},
      {INT32_MAX, "32767.9999847412109375"},
      {INT32_MIN, "-32768"},
      {INT32_MIN + 1, "-32767.9999847412109375"},
      {tree::fixedFromInt(10) + 0x1999, "10.0999908447265625"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixedDecimal(c.raw), c.text) << c.raw;
    char buffer[kFixedDecimalMax];
    EXPECT_LE(writeFixedDecimal(c.raw, buffer), kFixedDecimalMax);
  }
}

TEST(FixedDecimal, EveryFractionReadsBackExactly) {
  // Every fraction of one unit, read back: the 16 fraction digits, as an
  // integer, are raw * 10^16 / 65536 = raw * 5^16 with no remainder.
  for (int32_t raw = 0; raw < 65536; ++raw) {
    std::string text = fixedDecimal(raw);
    uint64_t digits = 0;
    size_t places = 0;
    size_t point = text.find('.');
    if (point != std::string::npos) {
      ASSERT_NE(text.back(), '0') << text;
      for (size_t i = point + 1; i < text.size(); ++i, ++places) digits = digits * 10 + (text[i] - '0');
    }
    // Restores the zeros trimmed from the text: 0.25 gives 25 after two places, then
    // 2500000000000000, which is 16384 * 5^16.
    for (; places < 16; ++places) digits *= 10;
    ASSERT_EQ(digits % 152587890625u, 0u) << text;
    ASSERT_EQ(digits / 152587890625u, static_cast<uint64_t>(raw)) << text;
  }
}

}  // namespace
}  // namespace varnek::tree
