#include "compare/normalize.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace varnek {

int32_t gcd(int32_t a, int32_t b) {
  if (a == 0 || b == 0) return 1;
  // |a| and |b| fit: the arguments are 16-bit values.
  uint32_t u = static_cast<uint32_t>(a < 0 ? -a : a);
  uint32_t v = static_cast<uint32_t>(b < 0 ? -b : b);
  // Stein's algorithm, taking whole runs of halvings at once, and without a
  // branch on which of the two is larger: that one is unpredictable, and
  // mispredicting it cost more than the arithmetic.
  const int shift = __builtin_ctz(u | v);
  u >>= __builtin_ctz(u);
  do {
    v >>= __builtin_ctz(v);
    const uint32_t smaller = std::min(u, v);
    v = std::max(u, v) - smaller;
    u = smaller;
  } while (v != 0);
  return static_cast<int32_t>(u << shift);
}

namespace {

int16_t lowBits(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

int32_t sign(int32_t value) { return (value > 0) - (value < 0); }

}  // namespace

void normalizePartitions(int32_t count, Node* nodes) {
  for (int32_t i = 0; i < count; ++i) {
    Node& node = nodes[i];
    const int32_t divisor = gcd(node.dx, node.dy);
    // Most directions are already shortest; a division is not cheap.
    if (divisor != 1) {
      node.dx = lowBits(node.dx / divisor);
      node.dy = lowBits(node.dy / divisor);
    }
    if (node.dx == 0) node.dy = lowBits(sign(node.dy));
    if (node.dy == 0) node.dx = lowBits(sign(node.dx));
    if (node.dx < 0 || (node.dx == 0 && node.dy < 0)) {
      node.dx = lowBits(-int32_t{node.dx});
      node.dy = lowBits(-int32_t{node.dy});
      std::swap(node.bbox[0], node.bbox[1]);
      std::swap(node.child[0], node.child[1]);
    }
  }
}

}  // namespace varnek
