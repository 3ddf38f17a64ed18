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
struct WideTerm {
  ExactInt den, num;
};

WideTerm wideTerm(const ExactLine& li, const ExactLine& lj) {
  const ExactInt wi = ExactInt(li.px) * li.dy - ExactInt(li.py) * li.dx;
  const ExactInt wj = ExactInt(lj.px) * lj.dy - ExactInt(lj.py) * lj.dx;
  const ExactInt crossJ = ExactInt(lj.dx) * (lj.py - li.py) - ExactInt(lj.dy) * (lj.px - li.px);
  const ExactInt crossI = ExactInt(li.dx) * (li.py - lj.py) - ExactInt(li.dy) * (li.px - lj.px);
  WideTerm term{ExactInt(lj.dx) * li.dy - ExactInt(lj.dy) * li.dx, wi * crossJ + wj * crossI};
  if (term.den < 0) {
    term.den = -term.den;
    term.num = -term.num;
  }
  return term;
}

#if defined(__SIZEOF_INT128__)
// The same term natively, false when a value leaves 64 bits (the
// denominator) or 128 bits (the numerator).
bool narrowTerm(const ExactLine& li, const ExactLine& lj, int64_t* den, __int128* num) {
  using W = __int128;
  const W wi = W(li.px) * li.dy - W(li.py) * li.dx;  // below 2^65: exact
  const W wj = W(lj.px) * lj.dy - W(lj.py) * lj.dx;
  const W crossJ = W(lj.dx) * (lj.py - li.py) - W(lj.dy) * (lj.px - li.px);  // below 2^66
  const W crossI = W(li.dx) * (li.py - lj.py) - W(li.dy) * (li.px - lj.px);
  W d = W(lj.dx) * li.dy - W(lj.dy) * li.dx;
  W first = 0, second = 0, n = 0;
  const auto fits = [](W v) { return v == static_cast<int64_t>(v); };
  if (fits(wi) && fits(crossJ) && fits(wj) && fits(crossI)) {
    // Two products of 64-bit values, each below 2^126: their sum cannot
    // overflow, and each is one machine multiplication where the checked
    // 128-bit ones are a dozen (AreaSum::addLeaf: 5% fewer instructions).
    n = W(static_cast<int64_t>(wi)) * static_cast<int64_t>(crossJ) +
        W(static_cast<int64_t>(wj)) * static_cast<int64_t>(crossI);
  } else if (__builtin_mul_overflow(wi, crossJ, &first) || __builtin_mul_overflow(wj, crossI, &second) ||
             __builtin_add_overflow(first, second, &n)) {
    return false;
  }
  if (d < 0) {
    d = -d;
    n = -n;
  }
  if (d > W(INT64_MAX)) return false;
  *den = static_cast<int64_t>(d);
  *num = n;
  return true;
}

ExactInt wideOf(__int128 value) {
  const bool negative = value < 0;
  const unsigned __int128 magnitude = negative ? 0 - static_cast<unsigned __int128>(value)
                                               : static_cast<unsigned __int128>(value);
  ExactInt result = ExactInt(static_cast<uint64_t>(magnitude >> 64));
  result <<= 64;
  result += static_cast<uint64_t>(magnitude);
  return negative ? ExactInt(-result) : result;
}
#endif

// Raw units squared to map units squared, and twice the area to the area.
const ExactArea kScale = ExactArea(1, uint64_t{2} << 32);

constexpr size_t kCompactAt = 4096;

}  // namespace

void AreaSum::addLeaf(const LeafPolygons& polygons, uint32_t leaf) {
  const uint32_t count = polygons.leaves[leaf].edgeCount;
  for (uint32_t k = 0; k < count; ++k) {
    const ExactLine& li = edgeLine(polygons, leaf, (k + count - 1) % count);
    const ExactLine& lj = edgeLine(polygons, leaf, k);
#if defined(__SIZEOF_INT128__)
    int64_t den = 0;
    __int128 num = 0;
    if (narrowTerm(li, lj, &den, &num)) {
      if (den < kSmall && !__builtin_add_overflow(small_[den], num, &small_[den])) continue;
      narrow_.push_back(NarrowTerm{den, num});
      continue;
    }
#endif
    const WideTerm term = wideTerm(li, lj);
    terms_.push_back(Term{term.den, term.num});
  }
  // Terms of one denominator are summed now and then, so that the lists
  // stay as short as the distinct denominators.
#if defined(__SIZEOF_INT128__)
  if (narrow_.size() >= kCompactAt) compactNarrow();
#endif
  if (terms_.size() >= kCompactAt) compact();
}

#if defined(__SIZEOF_INT128__)
void AreaSum::compactNarrow() {
  std::sort(narrow_.begin(), narrow_.end(), [](const NarrowTerm& a, const NarrowTerm& b) { return a.den < b.den; });
  size_t kept = 0;
  for (size_t k = 0; k < narrow_.size(); ++k) {
    __int128 sum = 0;
    if (kept != 0 && narrow_[kept - 1].den == narrow_[k].den &&
        !__builtin_add_overflow(narrow_[kept - 1].num, narrow_[k].num, &sum)) {
      narrow_[kept - 1].num = sum;
    } else if (kept != 0 && narrow_[kept - 1].den == narrow_[k].den) {
      // The sum would pass 128 bits: that run goes on in the wide terms.
      terms_.push_back(Term{ExactInt(narrow_[k].den), wideOf(narrow_[k].num)});
    } else {
      narrow_[kept++] = narrow_[k];
    }
  }
  narrow_.resize(kept);
}
#endif

void AreaSum::compact() {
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

void AreaSum::add(const AreaSum& other) {
  terms_.insert(terms_.end(), other.terms_.begin(), other.terms_.end());
#if defined(__SIZEOF_INT128__)
  narrow_.insert(narrow_.end(), other.narrow_.begin(), other.narrow_.end());
  for (int64_t den = 0; den < kSmall; ++den) {
    if (other.small_[den] != 0) narrow_.push_back(NarrowTerm{den, other.small_[den]});
  }
#endif
}

ExactArea AreaSum::value() const {
  AreaSum copy = *this;
#if defined(__SIZEOF_INT128__)
  for (int64_t den = 0; den < kSmall; ++den) {
    if (copy.small_[den] != 0) copy.narrow_.push_back(NarrowTerm{den, copy.small_[den]});
  }
  copy.compactNarrow();
  for (const NarrowTerm& term : copy.narrow_) copy.terms_.push_back(Term{ExactInt(term.den), wideOf(term.num)});
#endif
  copy.compact();
  ExactArea sum = 0;
  for (const Term& term : copy.terms_) {
    if (term.num != 0) sum += ExactArea(boost::multiprecision::cpp_int(term.num), boost::multiprecision::cpp_int(term.den));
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
