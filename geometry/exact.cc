#include "geometry/exact.h"

#include <cmath>
#include <exception>
#include <numeric>

// Boost reports its errors (division by zero, overflow of a checked type)
// through boost::throw_exception, which a program built without
// exceptions must supply.  The arithmetic here divides by no zero and
// overflows nothing (the bounds are in the header), so reaching this is a
// fault in the geometry layer itself: stop at once rather than go on with
// a wrong answer.
namespace boost {
void throw_exception(const std::exception&) { std::terminate(); }
void throw_exception(const std::exception&, const boost::source_location&) { std::terminate(); }
}  // namespace boost

namespace varnek::geometry {
namespace {

// Each filter below computes a value of the form sum of +-x*y in doubles
// from inputs that are exact in a double (integers below 2^53), and proves
// its sign when the computed value exceeds a bound on its rounding error.
// With u = 2^-53: a product x*y rounds by at most u|x*y|, a difference
// a - b of two rounded products is within 2u(|a| + |b|) of the true one,
// and the predicates' products of two such differences, summed, are within
// 6u(1 + 4u) times the sum of the magnitudes' products.  The bounds below
// take 2^-50 (8u) and 2^-49 (16u): generous, and cheap to check.
constexpr double kTwoTermBound = 0x1p-51;  // 4u, for a1*b1 - a2*b2
constexpr double kFourTermBound = 0x1p-49;  // 16u, for (A*B + C*E)

int signOf(double value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }
int signOf(const ExactInt& value) { return value.sign(); }

// cross(a, b) = ax * by - ay * bx with its sign proved in doubles, or 2
// when the doubles cannot tell.
int filteredCross(double ax, double ay, double bx, double by) {
  const double first = ax * by, second = ay * bx;
  const double value = first - second;
  const double bound = kTwoTermBound * (std::fabs(first) + std::fabs(second));
  if (value > bound) return 1;
  if (value < -bound) return -1;
  return 2;
}

ExactInt exactCross(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return ExactInt(ax) * by - ExactInt(ay) * bx;
}

constexpr double kRaw = 65536.0;

}  // namespace

int sideOfPoint(const ExactLine& line, int64_t qx, int64_t qy) {
  const int64_t rx = qx - line.px, ry = qy - line.py;
  const int filtered = filteredCross(static_cast<double>(line.dx), static_cast<double>(line.dy),
                                     static_cast<double>(rx), static_cast<double>(ry));
  if (filtered != 2) return filtered;
  return signOf(exactCross(line.dx, line.dy, rx, ry));
}

int turnOf(const ExactLine& a, const ExactLine& b) {
  const int filtered = filteredCross(static_cast<double>(a.dx), static_cast<double>(a.dy),
                                     static_cast<double>(b.dx), static_cast<double>(b.dy));
  if (filtered != 2) return filtered;
  return signOf(exactCross(a.dx, a.dy, b.dx, b.dy));
}

// The corner X = a.p + t a.d with t = cross(b.d, b.p - a.p) / cross(b.d, a.d).
// Its side from m is the sign of cross(m.d, a.p - m.p) + t cross(m.d, a.d),
// that is, of F = A B + C E times the sign of B, with
//   A = cross(m.d, a.p - m.p), B = cross(b.d, a.d),
//   C = cross(b.d, b.p - a.p), E = cross(m.d, a.d).
// Each cross is below 2^66 in magnitude and F below 2^132.
int sideOfCorner(const ExactLine& a, const ExactLine& b, const ExactLine& m) {
  const int64_t amx = a.px - m.px, amy = a.py - m.py;
  const int64_t bax = b.px - a.px, bay = b.py - a.py;
  {
    const double mdx = static_cast<double>(m.dx), mdy = static_cast<double>(m.dy);
    const double adx = static_cast<double>(a.dx), ady = static_cast<double>(a.dy);
    const double bdx = static_cast<double>(b.dx), bdy = static_cast<double>(b.dy);
    const double a1 = mdx * static_cast<double>(amy), a2 = mdy * static_cast<double>(amx);
    const double b1 = bdx * ady, b2 = bdy * adx;
    const double c1 = bdx * static_cast<double>(bay), c2 = bdy * static_cast<double>(bax);
    const double e1 = mdx * ady, e2 = mdy * adx;
    const double A = a1 - a2, B = b1 - b2, C = c1 - c2, E = e1 - e2;
    const double magA = std::fabs(a1) + std::fabs(a2), magB = std::fabs(b1) + std::fabs(b2);
    const double magC = std::fabs(c1) + std::fabs(c2), magE = std::fabs(e1) + std::fabs(e2);
    const double F = A * B + C * E;
    const double boundF = kFourTermBound * (magA * magB + magC * magE);
    const double boundB = kTwoTermBound * magB;
    if ((F > boundF || F < -boundF) && (B > boundB || B < -boundB)) return signOf(F) * signOf(B);
  }
  const ExactInt A = exactCross(m.dx, m.dy, amx, amy);
  const ExactInt B = exactCross(b.dx, b.dy, a.dx, a.dy);
  const ExactInt C = exactCross(b.dx, b.dy, bax, bay);
  const ExactInt E = exactCross(m.dx, m.dy, a.dx, a.dy);
  const ExactInt F = A * B + C * E;
  return signOf(F) * signOf(B);
}

namespace {

// gcd of |value| and `g` for a value of either width.
uint64_t gcdWith(uint64_t g, int64_t value) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return std::gcd(g, magnitude);
}

}  // namespace

ExactLine primitive(const ExactLine& line) {
  const int64_t g = static_cast<int64_t>(gcdWith(gcdWith(0, line.dx), line.dy));
  if (g <= 1) return line;
  return ExactLine{line.px, line.py, line.dx / g, line.dy / g};
}

LineKey keyOf(const ExactLine& line) { return keyOfPrimitive(primitive(line)); }

LineKey keyOfPrimitive(const ExactLine& line) {
  LineKey key;
  key.a = -line.dy;
  key.b = line.dx;
  // c = b py + a px: in 64 bits when it fits, which it does for every real
  // map, else in the wide type.
  int64_t first = 0, second = 0, c = 0;
  if (!__builtin_mul_overflow(key.b, line.py, &first) && !__builtin_mul_overflow(key.a, line.px, &second) &&
      !__builtin_add_overflow(first, second, &c)) {
    key.cHigh = c < 0 ? -1 : 0;
    key.cLow = static_cast<uint64_t>(c);
    return key;
  }
  const ExactInt wide = ExactInt(key.b) * line.py + ExactInt(key.a) * line.px;
  // Two's complement words of c, which is below 2^65.
  const bool negative = wide < 0;
  const ExactInt magnitude = negative ? ExactInt(-wide) : wide;
  const ExactInt mask = (ExactInt(1) << 64) - 1;
  uint64_t low = static_cast<uint64_t>(magnitude & mask);
  uint64_t high = static_cast<uint64_t>(magnitude >> 64);
  if (negative) {
    low = ~low + 1;
    high = ~high + (low == 0 ? 1 : 0);
  }
  key.cLow = low;
  key.cHigh = static_cast<int64_t>(high);
  return key;
}

LineKey reversedKey(const LineKey& key) {
  LineKey result;
  result.a = -key.a;
  result.b = -key.b;
  // -c in the two words.
  result.cLow = ~key.cLow + 1;
  result.cHigh = static_cast<int64_t>(~static_cast<uint64_t>(key.cHigh) + (result.cLow == 0 ? 1 : 0));
  return result;
}

bool operator<(const LineKey& x, const LineKey& y) {
  if (x.a != y.a) return x.a < y.a;
  if (x.b != y.b) return x.b < y.b;
  if (x.cHigh != y.cHigh) return x.cHigh < y.cHigh;
  return x.cLow < y.cLow;
}

uint64_t hashOf(const LineKey& key) {
  // The four words weighed by odd constants, then mixed once (the
  // finalizer of splitmix64): keys are exact, so any fixed mix will do,
  // and this one is a quarter of the work of mixing word by word (5% of
  // diff --regions' instructions before).
  uint64_t h = static_cast<uint64_t>(key.a) * 0x9E3779B97F4A7C15u + static_cast<uint64_t>(key.b) * 0xC2B2AE3D27D4EB4Fu +
               static_cast<uint64_t>(key.cHigh) * 0x165667B19E3779F9u + key.cLow * 0xD6E8FEB86659FD93u;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 29;
  return h;
}

ExactPoint meetOf(const ExactLine& a, const ExactLine& b) {
  // X = a.p + t a.d, t = cross(b.d, b.p - a.p) / cross(b.d, a.d).
  ExactInt num = exactCross(b.dx, b.dy, b.px - a.px, b.py - a.py);
  ExactInt den = exactCross(b.dx, b.dy, a.dx, a.dy);
  if (den < 0) {
    num = -num;
    den = -den;
  }
  ExactPoint point;
  point.x = ExactInt(a.px) * den + num * a.dx;
  point.y = ExactInt(a.py) * den + num * a.dy;
  point.den = den;
  return point;
}

ExactPoint exactPoint(int64_t x, int64_t y) {
  ExactPoint point;
  point.x = x;
  point.y = y;
  point.den = 1;
  return point;
}

int comparePoints(const ExactPoint& p, const ExactPoint& q) {
  // Numerators below 2^99 and denominators below 2^66: the products fit.
  const int byX = (p.x * q.den).compare(q.x * p.den);
  if (byX != 0) return byX < 0 ? -1 : 1;
  const int byY = (p.y * q.den).compare(q.y * p.den);
  return byY < 0 ? -1 : (byY > 0 ? 1 : 0);
}

Point approximate(const ExactPoint& p) {
  const double den = p.den.convert_to<double>() * kRaw;
  return {p.x.convert_to<double>() / den, p.y.convert_to<double>() / den};
}


}  // namespace varnek::geometry
