// Opening a file specification as varnek does: the stack merged by
// wad/file_spec.h, its steps told in varnek's texts (render/classic_open.h).
#ifndef VARNEK_DRIVER_OPEN_SPEC_H
#define VARNEK_DRIVER_OPEN_SPEC_H

#include <memory>
#include <string>

#include "render/output.h"
#include "wad/file_spec.h"
#include "wad/stack_arena.h"
#include "wad/wad_stack.h"

namespace varnek {

/// Opens every file of `files` and merges those that fit into a new stack;
/// `files` null (no argument left) gives an empty stack and no message.
/// Reports unusable files on standard error and each merge on the console.
/// `displayName` receives the base names of the added WADs joined by '+'.
std::unique_ptr<WadStack> openFileSpec(const char* files, std::string* displayName,
                                       Output& output, PathSyntax syntax);

/// The same, with the stack in `arena` (see mergeFileSpec).
std::unique_ptr<WadStack> openFileSpec(const char* files, std::string* displayName,
                                       Output& output, PathSyntax syntax, StackArena& arena);

}  // namespace varnek

#endif
