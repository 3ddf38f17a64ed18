#include "compare/normalize.h"

#include <utility>

namespace varnek {

int32_t gcd(int32_t a, int32_t b) {
  if (a < 0) {
    a = -a;
  } else if (a == 0) {
    return 1;
  }
  if (b < 0) {
    b = -b;
  } else if (b == 0) {
    return 1;
  }
  // Stein's algorithm, taking whole runs of halvings at once.
  const int shift = __builtin_ctz(static_cast<uint32_t>(a | b));
  a >>= __builtin_ctz(static_cast<uint32_t>(a));
  do {
    b >>= __builtin_ctz(static_cast<uint32_t>(b));
    if (a > b) std::swap(a, b);
    b -= a;
  } while (b != 0);
  return a << shift;
}

namespace {

int16_t lowBits(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

int32_t sign(int32_t value) { return (value > 0) - (value < 0); }

}  // namespace

void normalizePartitions(int32_t count, Node* nodes) {
  for (int32_t i = 0; i < count; ++i) {
    Node& node = nodes[i];
    const int32_t divisor = gcd(node.dx, node.dy);
    node.dx = lowBits(node.dx / divisor);
    node.dy = lowBits(node.dy / divisor);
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
