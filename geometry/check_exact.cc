/*
 * Decides a * b < c * d without overflow by forming both products in full, then comparing them
 * limb by limb.
 */
#include "geometry/check_exact.h"

#include <cstdint>

namespace varnek::geometry {
namespace {

using UWide = unsigned __int128;

// A 256-bit product as four 64-bit limbs, least significant first.
struct Product {
  uint64_t limb[4] = {0, 0, 0, 0};
};

Product multiply(UWide a, UWide b) {
  const uint64_t x[2] = {static_cast<uint64_t>(a), static_cast<uint64_t>(a >> 64)};
  const uint64_t y[2] = {static_cast<uint64_t>(b), static_cast<uint64_t>(b >> 64)};
  Product product;
  for (int i = 0; i < 2; ++i) {
    UWide carry = 0;
    for (int j = 0; j < 2; ++j) {
      // Widening x[i] first keeps the product's high half; the sum peaks at (2^64-1)^2 + 2(2^64-1)
      // = 2^128-1, so it just fits.
      const UWide part = UWide{x[i]} * y[j] + product.limb[i + j] + carry;
      product.limb[i + j] = static_cast<uint64_t>(part);
      carry = part >> 64;
    }
    // No earlier row has written this limb, so assigning loses nothing.
    product.limb[i + 2] = static_cast<uint64_t>(carry);
  }
  return product;
}

int compare(const Product& p, const Product& q) {
  // From the top down, because the highest differing limb outweighs all below it.
  for (int k = 3; k >= 0; --k) {
    if (p.limb[k] != q.limb[k]) return p.limb[k] < q.limb[k] ? -1 : 1;
  }
  return 0;
}

}  // namespace

bool productLess(UWide a, UWide b, UWide c, UWide d) { return compare(multiply(a, b), multiply(c, d)) < 0; }

}  // namespace varnek::geometry
