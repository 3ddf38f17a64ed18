// The folder of pages that `report` writes beside its inputs
// (varnek_tree/output_file.h writes each file): never one that is or holds
// an input, and never a page over an input through a link.
#ifndef VARNEK_VARNEK_TREE_OUTPUT_FILES_H
#define VARNEK_VARNEK_TREE_OUTPUT_FILES_H

#include <string>
#include <string_view>
#include <vector>

#include "varnek_tree/file_system.h"
#include "wad/file_spec.h"

namespace varnek::cli {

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

/// The inputs of a run as files, to tell at the cost of one lookup whether
/// a name (through any link) leads to one of them.
struct InputFiles {
  std::vector<FileIdentity> files;  // sorted
};

InputFiles inputFilesOf(const std::vector<std::string>& inputs);
bool isInputFile(const InputFiles& inputs, const std::string& path);

}  // namespace varnek::cli

#endif
