// What writing an output file asks of the system, behind one small
// interface: file_system_posix.cc and file_system_win32.cc, one of which the
// build picks.
#ifndef VARNEK_VARNEK_TREE_FILE_SYSTEM_H
#define VARNEK_VARNEK_TREE_FILE_SYSTEM_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace varnek::cli {

/// What tells two names of one file apart from names of two files: the
/// device and the file's number on it (inode; volume serial and file index
/// on Windows).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;

  bool operator==(const FileIdentity&) const = default;
};

/// The identity of the file that `path` names, through any symbolic links;
/// false when it names none.
bool fileIdentity(const std::string& path, FileIdentity* identity);

/// `path` with its symbolic links resolved, when it names an existing file;
/// else `path` as it is.  Writing goes to the file a link points to, and
/// the link stays.
std::string resolvedPath(const std::string& path);

/// A new, empty file beside `path` (in its folder) under a name no other
/// file has, open for writing in binary mode, its name in `tempPath`; null
/// when none can be made.  Its permissions are those of a file the user
/// makes anew.
std::FILE* createFileBeside(const std::string& path, std::string* tempPath);

/// Puts the file `from` in the place of `to`, replacing any file there, in
/// one step where the system has one (a rename in one folder).
bool replaceFile(const std::string& from, const std::string& to);

}  // namespace varnek::cli

#endif
