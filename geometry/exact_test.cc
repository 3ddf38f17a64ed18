#include "geometry/exact.h"

#include <gtest/gtest.h>

#include <random>

namespace varnek::geometry {
namespace {

using Rational = boost::multiprecision::cpp_rational;
using Big = boost::multiprecision::cpp_int;

// The side of the corner of a and b from m, by plain rational arithmetic:
// the oracle the filtered predicate must agree with.
int oracleSide(const ExactLine& a, const ExactLine& b, const ExactLine& m) {
  const Rational t = Rational(Big(b.dx) * (b.py - a.py) - Big(b.dy) * (b.px - a.px)) /
                     Rational(Big(b.dx) * a.dy - Big(b.dy) * a.dx);
  const Rational x = Rational(a.px) + t * a.dx, y = Rational(a.py) + t * a.dy;
  const Rational cross = Rational(m.dx) * (y - m.py) - Rational(m.dy) * (x - m.px);
  return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

constexpr int64_t kUnit = 65536;

TEST(Exact, CornerSidesOnOffAndOneStepAway) {
  const ExactLine xAxis{0, 0, kUnit, 0}, yAxis{0, 0, 0, kUnit};  // meet at (0, 0)
  struct Case {
    ExactLine m;
    int side;
  } cases[] = {
      {{0, 0, kUnit, kUnit}, 0},                 // through the corner
      {{1, 0, 0, kUnit}, 1},                     // x = 1/65536 upwards: the origin on its left
      {{-1, 0, 0, kUnit}, -1},
      {{0, 1, -kUnit, 0}, 1},                    // y = 1/65536 leftwards: its left is below
      {{5 * kUnit, 3 * kUnit, -10 * kUnit, -6 * kUnit}, 0},  // through it, stored from afar
      {{32767 * kUnit, -32768 * kUnit, -1, 1}, -1},  // passes 1/65536 from the corner, far off
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sideOfCorner(xAxis, yAxis, c.m), c.side) << c.m.px << " " << c.m.py;
    EXPECT_EQ(oracleSide(xAxis, yAxis, c.m), c.side);
  }
}

// Lines of extreme and of nearly dependent values, where doubles cannot
// decide: the predicate must agree with the oracle on every one.
TEST(Exact, RandomLinesAgreeWithRationals) {
  std::mt19937_64 random(19);
  auto coordinate = [&](int mode) -> int64_t {
    switch (mode) {
      case 0: return static_cast<int64_t>(random() % 65536) * kUnit - 32768 * kUnit;  // whole map units
      case 1: return static_cast<int64_t>(static_cast<int32_t>(random()));  // any 16.16 value
      default: return static_cast<int64_t>(random() % 7) - 3;              // tiny, nearly parallel
    }
  };
  int decided[3] = {0, 0, 0};
  for (int round = 0; round < 20000; ++round) {
    const int mode = round % 3;
    auto line = [&]() {
      ExactLine l{coordinate(mode == 2 ? 0 : mode), coordinate(mode == 2 ? 0 : mode), coordinate(mode),
                  coordinate(mode)};
      if (l.dx == 0 && l.dy == 0) l.dx = 1;
      return l;
    };
    const ExactLine a = line(), b = line();
    if (turnOf(a, b) == 0) continue;
    // Half the lines m pass exactly through the corner: the hard case.
    ExactLine m = line();
    if (round % 2 == 0) {
      const ExactPoint corner = meetOf(a, b);
      if (corner.den == 1 && boost::multiprecision::abs(corner.x) < (int64_t{1} << 31) &&
          boost::multiprecision::abs(corner.y) < (int64_t{1} << 31)) {
        m.px = static_cast<int64_t>(corner.x);
        m.py = static_cast<int64_t>(corner.y);
      }
    }
    const int expected = oracleSide(a, b, m);
    ASSERT_EQ(sideOfCorner(a, b, m), expected) << round;
    ++decided[expected + 1];
  }
  EXPECT_GT(decided[1], 100);  // corners exactly on m were met
  EXPECT_GT(decided[0], 1000);
  EXPECT_GT(decided[2], 1000);
}

TEST(Exact, KeysNameOneOrientedLine) {
  const ExactLine line{3 * kUnit, 4 * kUnit, 2 * kUnit, kUnit};
  const ExactLine further{7 * kUnit, 6 * kUnit, 6 * kUnit, 3 * kUnit};  // same line, another point and length
  const ExactLine back{7 * kUnit, 6 * kUnit, -2, -1};
  const ExactLine shifted{3 * kUnit, 4 * kUnit + 1, 2 * kUnit, kUnit};
  EXPECT_EQ(keyOf(line), keyOf(further));
  EXPECT_EQ(hashOf(keyOf(line)), hashOf(keyOf(further)));
  EXPECT_NE(keyOf(line), keyOf(back));
  EXPECT_EQ(reversedKey(keyOf(line)), keyOf(back));
  EXPECT_EQ(reversedKey(reversedKey(keyOf(back))), keyOf(back));
  EXPECT_NE(keyOf(line), keyOf(shifted));
  // c past 64 bits: the wide path must agree with itself across representations.
  const int64_t big = (int64_t{1} << 31) - 1;
  const ExactLine wide{big, -big, int64_t{1} << 32, (int64_t{1} << 32) - 2};
  const ExactLine wideToo{big + (int64_t{1} << 31) - 65536, -big + (int64_t{1} << 31) - 65537,
                          (int64_t{1} << 31), (int64_t{1} << 31) - 1};
  EXPECT_EQ(keyOf(wide), keyOf(ExactLine{wide.px, wide.py, wide.dx / 2, wide.dy / 2}));
  EXPECT_EQ(reversedKey(keyOf(wide)), keyOf(reversed(wide)));
  EXPECT_NE(keyOf(wide), keyOf(wideToo));
}

TEST(Exact, MeetingPointsCompareExactly) {
  // y = x and x = 1/3 of a unit do not meet on the 16.16 grid.
  const ExactLine diagonal{0, 0, kUnit, kUnit};
  const ExactLine third{kUnit / 3, 0, 0, 3};
  const ExactPoint p = meetOf(diagonal, third);
  const ExactPoint q = meetOf(ExactLine{0, 0, 5, 5}, third);
  EXPECT_EQ(comparePoints(p, q), 0);
  EXPECT_EQ(comparePoints(p, exactPoint(kUnit / 3, kUnit / 3)), 0);
  EXPECT_EQ(comparePoints(p, exactPoint(kUnit / 3, kUnit / 3 + 1)), -1);
  EXPECT_EQ(comparePoints(exactPoint(kUnit / 3 + 1, 0), p), 1);
  const Point approx = approximate(p);
  EXPECT_DOUBLE_EQ(approx.x, static_cast<double>(kUnit / 3) / kUnit);
  const Point meet = approximateMeet(diagonal, ExactLine{kUnit, 0, 0, kUnit});
  EXPECT_DOUBLE_EQ(meet.x, 1.0);
  EXPECT_DOUBLE_EQ(meet.y, 1.0);
}

}  // namespace
}  // namespace varnek::geometry
