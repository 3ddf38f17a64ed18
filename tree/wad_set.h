// A set of WAD files named by one file specification, as varnek takes it:
// names joined by '+', the first usually a main WAD and the later ones patch
// WADs merged over it (tree/level_index.h does the merging).
#ifndef VARNEK_TREE_WAD_SET_H
#define VARNEK_TREE_WAD_SET_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wad/file_spec.h"
#include "wad/wad_file.h"

namespace varnek::tree {

struct WadSet {
  std::vector<std::unique_ptr<WadFile>> wads;  // in the order the file specification names them
  std::string displayName;                     // base names joined by '+'
};

/// Opens every file of `spec` (a name without an extension gets ".wad",
/// with `syntax` deciding what separates directories) into `set`, which is
/// replaced.  Every file must open as a WAD: on the first one that does not,
/// returns false with `error` naming it and why, and `set` empty.  A
/// file specification that names no file at all fails too.  Unlike varnek, no
/// file is turned away for its game: patches of any kind are merged.  The
/// WADs write no messages of their own.
bool openWadSet(std::string_view spec, PathSyntax syntax, WadSet* set, std::string* error);

}  // namespace varnek::tree

#endif
