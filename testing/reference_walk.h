// The node-tree comparison in its plainest form, as an oracle for the tests
// and the fuzzer: both arrays are normalized first, partitions are placed
// with two divisions every time, node lines come from printf, and the walk
// follows the same rules for nodes reached twice.  Slow, and written to be
// obviously right rather than fast.
#ifndef VARNEK_TESTING_REFERENCE_WALK_H
#define VARNEK_TESTING_REFERENCE_WALK_H

#include <cstdint>
#include <vector>

#include "render/output.h"
#include "tree/vanilla_records.h"

namespace varnek::testing {

/// Normalizes copies of both arrays and compares them from the child
/// references `a` and `b`, writing the report to `output`.  Every node
/// reference must lie inside its array.
int32_t referenceCompare(std::vector<Node> nodes1, std::vector<Node> nodes2, int32_t a, int32_t b,
                         Output& output);

}  // namespace varnek::testing

#endif
