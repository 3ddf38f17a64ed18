// The exact predicates that every decision of the geometry layer goes
// through: on which side of a line the corner of two other lines lies,
// whether two lines are one, where two lines meet, and how two such points
// compare.
//
// Lines come from 16.16 values kept raw (tree/tree.h): a point's raw
// coordinates are below 2^31 in magnitude and a direction's below 2^32 (a
// linedef's v2 - v1).  Every predicate is first evaluated in doubles with a
// bound on its rounding error; only when the bound cannot prove the sign is
// it evaluated again in Boost.Multiprecision's 256-bit integers, which
// hold every intermediate value (below 2^132) exactly.  No tolerance is
// used anywhere: a point on a line is on it, a point 1/65536 off is off.
#ifndef VARNEK_GEOMETRY_EXACT_H
#define VARNEK_GEOMETRY_EXACT_H

#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>

#include "geometry/point.h"

namespace varnek::geometry {

/// A fixed-width integer type large enough for every product formed here.
using ExactInt = boost::multiprecision::int256_t;

/// An oriented line: through the point (px, py) with direction (dx, dy),
/// raw 16.16 values.  A point q lies on its left when cross(d, q - p) > 0.
/// |px|, |py| < 2^31; |dx|, |dy| <= 2^32; d is not zero.
struct ExactLine {
  int64_t px = 0, py = 0;
  int64_t dx = 0, dy = 0;
};

/// The line reversed: the same points, left and right swapped.
inline ExactLine reversed(const ExactLine& line) { return {line.px, line.py, -line.dx, -line.dy}; }

/// The same line with its direction divided by gcd(dx, dy).  Short
/// directions keep the predicates' values small, where doubles decide them,
/// and make the meeting points of lines at right angles whole.
ExactLine primitive(const ExactLine& line);

/// The side of `q` (raw coordinates) from `line`: +1 left, -1 right, 0 on.
int sideOfPoint(const ExactLine& line, int64_t qx, int64_t qy);

/// The side from `m` of the point where `a` and `b` meet: +1 left, -1
/// right, 0 on it.  `a` and `b` must not be parallel.
int sideOfCorner(const ExactLine& a, const ExactLine& b, const ExactLine& m);

/// The sign of cross(a.d, b.d): +1 when b turns left of a, -1 right, 0 when
/// they are parallel (either way).
int turnOf(const ExactLine& a, const ExactLine& b);

/// An oriented line in its one canonical form, so that two ExactLines name
/// the same oriented line exactly when their keys are equal: the line
/// a x + b y = c with its left where a x + b y > c, (a, b) = (-dy, dx)
/// divided by gcd(dx, dy), and c = a px + b py.  c may need 65 bits: it is
/// kept as a high signed and a low unsigned word.
struct LineKey {
  int64_t a = 0, b = 0;
  int64_t cHigh = 0;
  uint64_t cLow = 0;
};

inline bool operator==(const LineKey& x, const LineKey& y) {
  return x.a == y.a && x.b == y.b && x.cHigh == y.cHigh && x.cLow == y.cLow;
}
inline bool operator!=(const LineKey& x, const LineKey& y) { return !(x == y); }
/// Any fixed total order, for sorting.
bool operator<(const LineKey& x, const LineKey& y);

LineKey keyOf(const ExactLine& line);
/// keyOf for a line that primitive() gave: its gcd is 1 already, and is
/// not sought again.
LineKey keyOfPrimitive(const ExactLine& line);
/// The key of the line reversed.
LineKey reversedKey(const LineKey& key);
uint64_t hashOf(const LineKey& key);

/// A point given exactly as x / den and y / den, in raw 16.16 units
/// (divide by 65536 more for map units); den > 0.  Not reduced: two equal
/// points may have different numbers (comparePoints tells).
struct ExactPoint {
  ExactInt x = 0, y = 0, den = 1;
};

/// Where `a` and `b` meet; they must not be parallel.
ExactPoint meetOf(const ExactLine& a, const ExactLine& b);

/// The point with raw coordinates (x, y).
ExactPoint exactPoint(int64_t x, int64_t y);

/// -1, 0, +1 as `p` comes before, equals or comes after `q` in the order
/// of x, then y.
int comparePoints(const ExactPoint& p, const ExactPoint& q);

/// The point in map units, rounded to doubles: for drawing.
Point approximate(const ExactPoint& p);

/// The point where `a` and `b` meet, in map units, computed in doubles:
/// for drawing and for reports that round.  Inline: every leaf's rounded
/// area takes one per corner.
inline Point approximateMeet(const ExactLine& a, const ExactLine& b) {
  constexpr double kRaw = 65536.0;
  const double bdx = static_cast<double>(b.dx), bdy = static_cast<double>(b.dy);
  const double num = bdx * static_cast<double>(b.py - a.py) - bdy * static_cast<double>(b.px - a.px);
  const double den = bdx * static_cast<double>(a.dy) - bdy * static_cast<double>(a.dx);
  const double t = num / den;
  return {(static_cast<double>(a.px) + t * static_cast<double>(a.dx)) / kRaw,
          (static_cast<double>(a.py) + t * static_cast<double>(a.dy)) / kRaw};
}

}  // namespace varnek::geometry

#endif
