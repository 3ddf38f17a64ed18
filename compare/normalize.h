// Canonical partition lines.  Two node builders can store one line with any
// nonzero multiple of its shortest direction, pointing either way, and which
// child is child[0] (the right side) follows that choice.  After
// normalization one line always carries one direction and its children stand
// in one order:
//   - dx and dy have no common divisor above 1, and an axis-parallel
//     direction is (1, 0) or (0, 1);
//   - dx > 0, or dx == 0 and dy > 0;
//   - each bounding box stays with its child.
// A component of -32768 cannot be negated in 16 bits and stays as it is.
#ifndef VARNEK_COMPARE_NORMALIZE_H
#define VARNEK_COMPARE_NORMALIZE_H

#include <cstdint>

#include "tree/vanilla_records.h"

namespace varnek {

/// The greatest common divisor of |a| and |b| (binary algorithm); 1 when
/// either is zero.
int32_t gcd(int32_t a, int32_t b);

/// True when normalizing `node` reverses its direction and exchanges its
/// children and boxes.  The signs alone decide: shortening the direction
/// keeps them, and so does a component of -32768 that cannot be negated.
inline bool isReversed(const Node& node) {
  // Bitwise, not short-circuit: node builders reverse at random, and a
  // branch on it mispredicts half the time.
  return (node.dx < 0) | ((node.dx == 0) & (node.dy < 0));
}

/// Rewrites `count` nodes in place into the canonical form; x and y are
/// never changed.  A count of 0 or less changes nothing.
void normalizePartitions(int32_t count, Node* nodes);

}  // namespace varnek

#endif
