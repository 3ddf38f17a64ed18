// The comparison of one level from end to end: the progress line, loading
// and checking the level in both stacks, the walk and the status text.
#ifndef VARNEK_COMPARE_COMPARE_LEVEL_H
#define VARNEK_COMPARE_COMPARE_LEVEL_H

#include <cstdint>

#include "common/output.h"
#include "wad/wad_stack.h"

namespace varnek {

/// Compares level `name` (up to 8 characters, NUL-padded) of `stack1` and
/// `stack2`.  Returns 0 when the trees match, the number of differences, or
/// -1 when the level is missing or not valid in one of the stacks.
int32_t compareLevel(WadStack& stack1, WadStack& stack2, const char* name, Output& output);

}  // namespace varnek

#endif
