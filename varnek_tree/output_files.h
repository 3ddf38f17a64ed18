// Files that a verb writes beside its inputs: never over an input, and
// never half written.  A file is written to a temporary file in its own
// folder and renamed over its name when it is whole, so that a reader (or a
// crash) sees the old file or the new one, never a part of the new; the
// folder is compared by device and file number with every input first.
#ifndef VARNEK_VARNEK_TREE_OUTPUT_FILES_H
#define VARNEK_VARNEK_TREE_OUTPUT_FILES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wad/file_spec.h"

namespace varnek::cli {

/// Which file a name leads to, links followed.
struct FileIdentity {
  bool exists = false;
  bool folder = false;
  uint64_t device = 0, file = 0;
  bool operator==(const FileIdentity& other) const {
    return exists && other.exists && device == other.device && file == other.file;
  }
};

FileIdentity identityOf(const std::string& path);

/// Makes the folder `path` unless a folder is there already; false, with
/// why in `why`, when it cannot be made or a file of another kind is there.
bool makeFolder(const std::string& path, std::string* why);

/// Writes `data` to `path` through a temporary file beside it, renamed into
/// place; false, with why in `why`, when it cannot (the temporary file is
/// then gone).  Safe on several threads at once.
bool writeFileReplacing(const std::string& path, std::string_view data, std::string* why);

/// The folder that holds the file `path` names: its part before the last
/// separator, or "." for a bare name.
std::string folderOf(const std::string& path, PathSyntax syntax);

/// The files of the file specification `spec` (names joined by '+', each
/// with its default extension), as openWadSet opens them.
std::vector<std::string> filesOfSpec(std::string_view spec, PathSyntax syntax);

/// Whether the folder `folder` is fit to take the files of a report on
/// `inputs`: false, with a message "varnek-tree: DIR: ..." in `err`, when
/// it is one of the inputs or holds one.
bool outputFolderSpares(const std::string& folder, const std::vector<std::string>& inputs, PathSyntax syntax,
                        std::string* err);

}  // namespace varnek::cli

#endif
