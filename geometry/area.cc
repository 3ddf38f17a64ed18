// Boost's arbitrary-precision integers make g++ (12) see limbs "maybe used
// uninitialized" inside its own inlined code, which no caller can mend.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "geometry/area.h"

#include <algorithm>

namespace varnek::geometry {
namespace {

// Twice the signed area of `leaf` in raw units squared, as one term per
// corner.  Corner k lies where edge i = k - 1 meets edge j = k; with
// w = cross(p, d) of each edge's line, the edges' contributions there are
//   [w_i cross(d_j, p_j - p_i) + w_j cross(d_i, p_i - p_j)] / cross(d_j, d_i).
template <typename Add>
void forEachTerm(const LeafPolygons& polygons, uint32_t leaf, Add add) {
  const uint32_t count = polygons.leaves[leaf].edgeCount;
  for (uint32_t k = 0; k < count; ++k) {
    const ExactLine& li = edgeLine(polygons, leaf, (k + count - 1) % count);
    const ExactLine& lj = edgeLine(polygons, leaf, k);
    const ExactInt wi = ExactInt(li.px) * li.dy - ExactInt(li.py) * li.dx;
    const ExactInt wj = ExactInt(lj.px) * lj.dy - ExactInt(lj.py) * lj.dx;
    const ExactInt crossJ = ExactInt(lj.dx) * (lj.py - li.py) - ExactInt(lj.dy) * (lj.px - li.px);
    const ExactInt crossI = ExactInt(li.dx) * (li.py - lj.py) - ExactInt(li.dy) * (li.px - lj.px);
    ExactInt den = ExactInt(lj.dx) * li.dy - ExactInt(lj.dy) * li.dx;
    ExactInt num = wi * crossJ + wj * crossI;
    if (den < 0) {
      den = -den;
      num = -num;
    }
    add(den, num);
  }
}

// Raw units squared to map units squared, and twice the area to the area.
const ExactArea kScale = ExactArea(1, uint64_t{2} << 32);

}  // namespace

void AreaSum::addLeaf(const LeafPolygons& polygons, uint32_t leaf) {
  forEachTerm(polygons, leaf, [&](const ExactInt& den, const ExactInt& num) { terms_.push_back(Term{den, num}); });
  // Terms of one denominator are summed now and then, so that the list
  // stays as short as the distinct denominators.
  if (terms_.size() >= 4096) {
    std::sort(terms_.begin(), terms_.end(), [](const Term& a, const Term& b) { return a.den < b.den; });
    size_t kept = 0;
    for (size_t k = 0; k < terms_.size(); ++k) {
      if (kept != 0 && terms_[kept - 1].den == terms_[k].den) {
        terms_[kept - 1].num += terms_[k].num;
      } else {
        terms_[kept++] = terms_[k];
      }
    }
    terms_.resize(kept);
  }
}

void AreaSum::add(const AreaSum& other) { terms_.insert(terms_.end(), other.terms_.begin(), other.terms_.end()); }

ExactArea AreaSum::value() const {
  std::vector<Term> terms = terms_;
  std::sort(terms.begin(), terms.end(), [](const Term& a, const Term& b) { return a.den < b.den; });
  ExactArea sum = 0;
  for (size_t k = 0; k < terms.size();) {
    ExactInt num = 0;
    const ExactInt& den = terms[k].den;
    size_t end = k;
    for (; end < terms.size() && terms[end].den == den; ++end) num += terms[end].num;
    if (num != 0) sum += ExactArea(boost::multiprecision::cpp_int(num), boost::multiprecision::cpp_int(den));
    k = end;
  }
  return sum * kScale;
}

ExactArea leafArea(const LeafPolygons& polygons, uint32_t leaf) {
  AreaSum sum;
  sum.addLeaf(polygons, leaf);
  return sum.value();
}

int compareAreas(const ExactArea& a, const ExactArea& b) { return a < b ? -1 : (b < a ? 1 : 0); }

double ratioOf(const ExactArea& a, const ExactArea& b) {
  if (b == 0) return 0;
  return ExactArea(a / b).convert_to<double>();
}

double toDouble(const ExactArea& area) { return area.convert_to<double>(); }

std::string exactText(const ExactArea& area) {
  const boost::multiprecision::cpp_int num = boost::multiprecision::numerator(area);
  const boost::multiprecision::cpp_int den = boost::multiprecision::denominator(area);
  if (den == 1) return num.str();
  return num.str() + "/" + den.str();
}

}  // namespace varnek::geometry
