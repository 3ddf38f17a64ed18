/*
 * Turns a 16.16 value into its exact decimal text with integer arithmetic alone; one function
 * produces the digits in a caller's array, and both string forms go through it.
 */
#include "tree/fixed_decimal.h"

#include <cstdint>

namespace varnek::tree {

size_t writeFixedDecimal(Fixed value, char (&out)[kFixedDecimalMax]) {
  // Widened first: -2^31 has no 32-bit magnitude.
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-int64_t{value}) : static_cast<uint64_t>(value);
  uint64_t whole = magnitude >> 16;
  // fraction / 2^16 = fraction * 5^16 / 10^16, and 65535 * 5^16 < 10^16.
  uint64_t fraction = (magnitude & 0xFFFFu) * 152587890625u;

  size_t length = 0;
  if (value < 0) out[length++] = '-';
  // Five digits at most: the whole part peaks at 32768, for -2^31.
  char digits[6];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  while (count > 0) out[length++] = digits[--count];
  if (fraction != 0) {
    out[length++] = '.';
    char places[16];
    // Fills all 16 places from the right to keep leading zeros: raw 1 gives 152587890625, written
    // 0000152587890625.
    for (int i = 15; i >= 0; --i) {
      places[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    // Needs no lower bound, since a nonzero fraction has a nonzero digit.
    size_t last = 16;
    while (places[last - 1] == '0') --last;
    for (size_t i = 0; i < last; ++i) out[length++] = places[i];
  }
  return length;
}

void appendFixedDecimal(Fixed value, std::string* text) {
  char buffer[kFixedDecimalMax];
  text->append(buffer, writeFixedDecimal(value, buffer));
}

std::string fixedDecimal(Fixed value) {
  std::string text;
  appendFixedDecimal(value, &text);
  return text;
}

}  // namespace varnek::tree
