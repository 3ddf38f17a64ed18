// Opening a file specification: WAD file names joined by '+', the first
// usually a main WAD and the later ones patch WADs merged over it.
#ifndef VARNEK_WAD_FILE_SPEC_H
#define VARNEK_WAD_FILE_SPEC_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

/// One step of opening a file specification that the user is told about,
/// in the order they happened.
enum class SpecStepKind : uint8_t {
  Unopened,  // the file is not a usable WAD: `status` says why
  Merging,   // a later file is about to be merged over `mergedInto`
  Refused,   // the file is of another game than the stack, `stackStyle`
};

struct SpecStep {
  SpecStepKind kind = SpecStepKind::Unopened;
  /// The file's name with its default extension.
  std::string fileName;
  OpenStatus status = OpenStatus::Ok;
  /// Unopened as NotAWad: the four bytes of the header's kind.
  char headerKind[4] = {};
  /// Merging: the display name of the WADs merged so far.
  std::string mergedInto;
  /// Refused: the game of the stack that refused the file.
  GameStyle stackStyle = GameStyle::Unknown;

  bool operator==(const SpecStep&) const = default;
};

/// Opens every file of `files` and merges those that fit into a new stack;
/// `files` null (no argument left) gives an empty stack and no step.
/// `steps` receives what the user is told, in order (render/classic_open.h
/// writes varnek's texts for them); `displayName` the base names of the
/// added WADs joined by '+'.  Names of any length are taken whole.
std::unique_ptr<WadStack> mergeFileSpec(const char* files, PathSyntax syntax,
                                        std::string* displayName, std::vector<SpecStep>* steps);

/// The same, with the stack's directories, merged directory and index in
/// `arena`, which is cleared first: every stack made on it before must be
/// gone, and it must outlive the new one.
std::unique_ptr<WadStack> mergeFileSpec(const char* files, PathSyntax syntax,
                                        std::string* displayName, std::vector<SpecStep>* steps,
                                        StackArena& arena);

}  // namespace varnek

#endif
