// Opening a file specification: WAD file names joined by '+', the first
// usually a main WAD and the later ones patch WADs merged over it.
#ifndef VARNEK_WAD_FILE_SPEC_H
#define VARNEK_WAD_FILE_SPEC_H

#include <memory>
#include <string>
#include <string_view>

#include "common/output.h"
#include "wad/wad_stack.h"

namespace varnek {

/// Which characters separate directories in a file name.  On Windows only
/// the backslash does; on POSIX both '/' and the backslash do (a backslash
/// is kept as a separator there so that every Windows name reads the same).
enum class PathSyntax { Windows, Posix };

/// The file name with the default extension ".wad" added when it has none:
/// no '.', or a separator somewhere after its last '.'.
std::string withDefaultExtension(std::string_view name, PathSyntax syntax);

/// The part of `name` after its last separator, or all of it.
std::string_view baseName(std::string_view name, PathSyntax syntax);

/// Splits `text` at runs of `separator`; empty parts are dropped, as the C
/// tokenizer drops them.
template <typename Visit>
void forEachToken(std::string_view text, char separator, Visit visit) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) visit(text.substr(start, end - start));
    start = end + 1;
  }
}

/// Opens every file of `spec` and merges those that fit into a new stack;
/// `spec` null (no argument left) gives an empty stack and no message.
/// Reports unusable files on standard error and each merge on the console.
/// `displayName` receives the base names of the added WADs joined by '+'.
/// Names of any length are taken whole.
std::unique_ptr<WadStack> openFileSpec(const char* spec, std::string* displayName, Output& output,
                                       PathSyntax syntax);

/// The same, with the stack's directories, merged directory and index in
/// `arena`, which is cleared first: every stack made on it before must be
/// gone, and it must outlive the new one.
std::unique_ptr<WadStack> openFileSpec(const char* files, std::string* displayName,
                                       Output& output, PathSyntax syntax, StackArena& arena);

}  // namespace varnek

#endif
