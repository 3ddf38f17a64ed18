// The comparison run: the banner, the usage text, and the command line
// walked group by group.  A group is any number of options (skipped where
// the Windows syntax has them), two file specifications and an optional
// level list.
#ifndef VARNEK_DRIVER_RUN_H
#define VARNEK_DRIVER_RUN_H

#include <cstdint>

#include "driver/console_output.h"
#include "wad/file_spec.h"

namespace varnek {

/// What the run needs of the console besides its text: the real console in
/// the tool, a scripted one in tests.
struct ConsoleControl {
  void (*init)() = nullptr;
  void (*restore)() = nullptr;
  bool (*keyWaiting)() = nullptr;
  int (*readKey)() = nullptr;
};

/// Runs the whole comparison and returns the total: the sum of the level
/// results, -1 without arguments, -1000 when a file specification yields no
/// WAD.  A failed run (a level missing or not valid, an error from level
/// selection, a group without a level to compare) never returns 0: a total
/// of 0 then becomes -1.  `argv` ends with a null entry.
int32_t runComparison(int argc, char* const* argv, ConsoleOutput& output, const ConsoleControl& console,
                      PathSyntax syntax);

}  // namespace varnek

#endif
