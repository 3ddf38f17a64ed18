// The comparison of one level from end to end: the progress line, loading
// and checking the level in both stacks, the walk and the status text.
#ifndef VARNEK_DRIVER_COMPARE_LEVEL_H
#define VARNEK_DRIVER_COMPARE_LEVEL_H

#include <cstdint>

#include "driver/console_output.h"
#include "tree/classic_level.h"
#include "wad/wad_stack.h"

namespace varnek {

/// The memory that one compareLevel call hands on to the next: one
/// LevelStorage for the level of each stack.
struct CompareStorage {
  LevelStorage first;
  LevelStorage second;
};

/// Compares level `name` (up to 8 characters, NUL-padded) of `stack1` and
/// `stack2`.  Returns 0 when the trees match, the number of differences, or
/// -1 when the level is missing or not valid in one of the stacks.  The
/// levels take their memory from `storage` when it is given.
int32_t compareLevel(WadStack& stack1, WadStack& stack2, const char* name, ConsoleOutput& output,
                     CompareStorage* storage = nullptr);

}  // namespace varnek

#endif
