// Exact comparison of amounts: products of 128-bit values compared through
// a 256-bit product.
#ifndef VARNEK_GEOMETRY_CHECK_EXACT_H
#define VARNEK_GEOMETRY_CHECK_EXACT_H

namespace varnek::geometry {

/// a * b < c * d, exactly, for any unsigned 128-bit values.
bool productLess(unsigned __int128 a, unsigned __int128 b, unsigned __int128 c, unsigned __int128 d);

}  // namespace varnek::geometry

#endif
