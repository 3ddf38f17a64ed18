// 16.16 fixed-point values written as exact decimals.
//
// Every 16.16 value is an integer divided by 2^16, so its decimal expansion
// ends after at most 16 fraction digits: 1/65536 = 0.0000152587890625.  The
// reports print that expansion whole, without trailing zeros and without a
// point for whole numbers: 416, -336.5, 128.0000152587890625.
#ifndef VARNEK_TREE_FIXED_DECIMAL_H
#define VARNEK_TREE_FIXED_DECIMAL_H

#include <cstddef>
#include <string>

#include "tree/tree.h"

namespace varnek::tree {

/// The longest text: "-32768.0000152587890625" and its like, 23 characters.
inline constexpr size_t kFixedDecimalMax = 23;

/// Writes `value` into `out` (no terminating null) and returns its length.
size_t writeFixedDecimal(Fixed value, char (&out)[kFixedDecimalMax]);

/// Appends `value` to `text`.
void appendFixedDecimal(Fixed value, std::string* text);

std::string fixedDecimal(Fixed value);

}  // namespace varnek::tree

#endif
