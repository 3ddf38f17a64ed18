// Exact areas of leaf polygons, and exact sums of them.
//
// A corner of a leaf polygon is where two lines through 16.16 points meet,
// so an area is a rational whose denominator can be any product of such
// meetings: sums of them have no fixed width.  They are Boost's
// arbitrary-precision rationals, formed only here; the sums collect their
// terms by denominator in fixed-width integers first, so that a level of a
// few thousand leaves costs a rational addition per distinct denominator,
// not per corner.
#ifndef VARNEK_GEOMETRY_AREA_H
#define VARNEK_GEOMETRY_AREA_H

#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/leaf_polygons.h"

namespace varnek::geometry {

/// An area in map units squared, exact.
using ExactArea = boost::multiprecision::cpp_rational;

/// A sum of leaf areas being formed.
class AreaSum {
 public:
  /// Adds the area of `leaf` (nothing for an empty one).
  void addLeaf(const LeafPolygons& polygons, uint32_t leaf);
  /// Adds another sum.
  void add(const AreaSum& other);
  /// The sum so far, exactly.
  ExactArea value() const;

 private:
  // Twice the area in raw units squared, as numerators over denominators:
  // each term is below 2^131, each denominator below 2^66 and positive.
  struct Term {
    ExactInt den, num;
  };
  std::vector<Term> terms_;
#if defined(__SIZEOF_INT128__)
  // The terms that fit 64-bit denominators and 128-bit numerators, which
  // on real maps is all of them: summed natively, 30 times faster than in
  // the wide type (freedoom2's leaves: 70 ms against 2).
  struct NarrowTerm {
    int64_t den;
    __int128 num;
  };
  std::vector<NarrowTerm> narrow_;
  // Sums of the terms over denominators below kSmall, which with lines
  // kept at their shortest directions are nearly all: no list, no sort.
  static constexpr int64_t kSmall = 16;
  __int128 small_[kSmall] = {};
  void compactNarrow();
#endif
  void compact();
};

/// The exact area of `leaf` (0 for an empty polygon).
ExactArea leafArea(const LeafPolygons& polygons, uint32_t leaf);

/// -1, 0, +1 as a is less than, equal to or greater than b.
int compareAreas(const ExactArea& a, const ExactArea& b);

/// a / b rounded to a double, 0 when b is 0: a share.
double ratioOf(const ExactArea& a, const ExactArea& b);

double toDouble(const ExactArea& area);

/// "p/q" in lowest terms, or "p" for a whole number: the exact value, for
/// reports that keep it.
std::string exactText(const ExactArea& area);

}  // namespace varnek::geometry

#endif
