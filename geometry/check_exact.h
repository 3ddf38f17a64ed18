// The few exact predicates the soundness check needs beyond 128 bits:
// products of 128-bit values compared through a 256-bit product, and the
// side of a line that a rational point lies on.
#ifndef VARNEK_GEOMETRY_CHECK_EXACT_H
#define VARNEK_GEOMETRY_CHECK_EXACT_H

#include <cstdint>

namespace varnek::geometry {

/// A point (x / den, y / den) in raw 16.16 units, den > 0.
struct RationalPoint {
  __int128 x = 0, y = 0, den = 1;
};

/// a * b < c * d, exactly, for any unsigned 128-bit values.
bool productLess(unsigned __int128 a, unsigned __int128 b, unsigned __int128 c, unsigned __int128 d);

/// The sign of a * b - c * d, exactly, for signed 128-bit values.
int productDifferenceSign(__int128 a, __int128 b, __int128 c, __int128 d);

/// The sign of cross((dx, dy), point - (px, py)): -1 on the right of the
/// directed line, 1 on its left, 0 on it.  `point`'s coordinates must stay
/// below 2^102 in magnitude (a crossing of two 16.16 lines does).
int sideOfPoint(int32_t px, int32_t py, int32_t dx, int32_t dy, const RationalPoint& point);

}  // namespace varnek::geometry

#endif
