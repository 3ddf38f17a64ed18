// Files that a verb writes (draw -o): never over a file the run reads, and
// never left half-written.
#ifndef VARNEK_VARNEK_TREE_OUTPUT_FILE_H
#define VARNEK_VARNEK_TREE_OUTPUT_FILE_H

#include <string>
#include <string_view>
#include <vector>

#include "tree/wad_set.h"

namespace varnek::cli {

/// The files a run reads, by name: every WAD of `set` added to `inputs`.
void addInputs(const tree::WadSet& set, std::vector<std::string>* inputs);

/// Whether `path` is, or links to, one of the files `inputs` names
/// (compared as files, not names: a hard link or another spelling counts).
bool namesAnInput(const std::string& path, const std::vector<std::string>& inputs);

/// Checks `path` for namesAnInput; when it does, appends "varnek-tree:
/// 'PATH' is a file this run reads: it is not written over\n" to `err`.
bool refuseInputTarget(const std::string& path, const std::vector<std::string>& inputs, std::string* err);

/// Writes `bytes` as the whole of the file `path`: into a new file in the
/// same folder, renamed into place once written and closed, so that a
/// failed run leaves the old file (or none) and no part of the new one.
/// False when it cannot.
bool writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace varnek::cli

#endif
