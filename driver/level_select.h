// Choosing the levels of a command-line group: the levels of an explicit
// '+'-joined list, or else every level of the first stack in the order of
// its merged directory.
#ifndef VARNEK_DRIVER_LEVEL_SELECT_H
#define VARNEK_DRIVER_LEVEL_SELECT_H

#include <array>
#include <vector>

#include "render/output.h"
#include "wad/wad_stack.h"

namespace varnek {

/// Level names in the order they are compared; each is NUL-terminated.
using LevelList = std::vector<std::array<char, 8>>;

/// Without a list, at most this many levels of a stack are compared.
inline constexpr size_t kMaxDirectoryLevels = 50;

/// Fills `levels` for the group whose level list, if any, is argv[index]
/// (argv ends with a null entry).  Returns index + 1 when argv[index] was
/// taken as a level list (its first part is a level name), else index.
/// Names of a list are upper-cased; a list of any length is taken whole.
/// `*wroteError` tells whether an error was written: a name that is no level
/// name, a level not found, or a level past the directory's limit.
int selectLevels(char* const* argv, int index, LevelList* levels, const WadStack& stack1,
                 Output& output, bool* wroteError);

}  // namespace varnek

#endif
