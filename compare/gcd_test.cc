// gcd against the plain binary algorithm, one halving at a time, over every
// pair of small values, every value against the 16-bit extremes, and random
// pairs of the whole 16-bit range.
#include <gtest/gtest.h>

#include <random>

#include "compare/normalize.h"

namespace varnek {
namespace {

int32_t halvingGcd(int32_t a, int32_t b) {
  if (a < 0) {
    a = -a;
  } else if (a == 0) {
    return 1;
  }
  if (b < 0) {
    b = -b;
  } else if (b == 0) {
    return 1;
  }
  int k = 0;
  while (a % 2 == 0 && b % 2 == 0) {
    a /= 2;
    b /= 2;
    ++k;
  }
  while (a % 2 == 0) a /= 2;
  while (b % 2 == 0) b /= 2;
  while (a != b) {
    int32_t& larger = a > b ? a : b;
    larger = a > b ? a - b : b - a;
    while (larger % 2 == 0) larger /= 2;
  }
  return a << k;
}

TEST(Gcd, SameAsOneHalvingAtATime) {
  for (int32_t a = -512; a <= 512; ++a) {
    for (int32_t b = -512; b <= 512; ++b) ASSERT_EQ(gcd(a, b), halvingGcd(a, b)) << a << " " << b;
  }
  for (int32_t a = -32768; a <= 32767; ++a) {
    for (int32_t b : {-32768, -32767, 32767, 16384}) {
      ASSERT_EQ(gcd(a, b), halvingGcd(a, b)) << a << " " << b;
      ASSERT_EQ(gcd(b, a), halvingGcd(b, a)) << b << " " << a;
    }
  }
  std::mt19937 random(3);
  for (int i = 0; i < 1000000; ++i) {
    const int32_t a = static_cast<int16_t>(random());
    const int32_t b = static_cast<int16_t>(random());
    ASSERT_EQ(gcd(a, b), halvingGcd(a, b)) << a << " " << b;
  }
}

}  // namespace
}  // namespace varnek
