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
  int shift = 0;
  while (((a | b) & 1) == 0) {
    a >>= 1;
    b >>= 1;
    ++shift;
  }
  while ((a & 1) == 0) a >>= 1;
  while ((b & 1) == 0) b >>= 1;
  while (a != b) {
    int32_t& larger = a > b ? a : b;
    larger = a > b ? a - b : b - a;
    while ((larger & 1) == 0) larger >>= 1;
  }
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
