// What the verbs of varnek-tree share about their input: sets opened and
// indexed, the levels picked by the LEVEL arguments, and one level's tree
// read from a set, safely from several threads at once.
#ifndef VARNEK_VARNEK_TREE_LEVEL_SIDES_H
#define VARNEK_VARNEK_TREE_LEVEL_SIDES_H

#include <memory>
#include <string>
#include <vector>

#include "compare/level_result.h"
#include "geometry/leaf_polygons.h"
#include "tree/level_index.h"
#include "tree/load_tree.h"
#include "tree/wad_set.h"
#include "varnek_tree/level_range.h"
#include "wad/file_spec.h"

namespace varnek::cli {

inline constexpr const char* kProgram = "varnek-tree";

/// One set and its levels.  Its lumps are read at their offsets, so any
/// number of threads may read it at once (tree/level_index.h).
struct OpenedSet {
  tree::WadSet set;
  tree::LevelList levels;
};

/// Opens the set `names` (WAD names joined by '+') into `opened`; false,
/// with a line "varnek-tree: ..." in `err`, when it does not open.
bool openSet(const std::string& names, PathSyntax syntax, OpenedSet* opened, std::string* err);

/// Indexes the levels of an opened set; the oddities found go to `err` as
/// lines "varnek-tree: <set>: warning: ...".
void indexSet(OpenedSet* opened, std::string* err);

/// The level names that `selectors` take of `levels` (all of them when it is
/// empty), in order.  False, with a line in `err` for each, when a range
/// takes no level; the other names are still given.
bool pickLevels(const std::vector<LevelSelector>& selectors, const tree::LevelList& levels,
                const std::string& setName, std::vector<std::string>* names, std::string* err);

/// How many levels `selectors` take of the set named `names` (0 when it
/// does not open): the total of a progress bar, at the cost of one more
/// look at the set's directories.
size_t countPickedLevels(const std::string& names, const std::vector<LevelSelector>& selectors,
                         PathSyntax syntax);

/// Reads level `name`'s tree of `kind` from `opened` into `side` (its set
/// name too).  May run on several threads at once, for one set or several.
/// The lumps are read into buffers the calling thread keeps, and decoded
/// from there into `side`'s tree: a level no larger than the ones before
/// allocates nothing and touches no fresh page.
void readSide(const OpenedSet& opened, const std::string& name, tree::TreeKind kind, tree::SideResult* side);

/// Reads level `name`'s lines from `opened` into `lines` (replaced), for its
/// leaf polygons; what the reading finds goes to `findings`.  False when
/// the set has no such level or its TEXTMAP does not parse.  Safe on many
/// threads at once, as readSide is.
bool readSideLines(const OpenedSet& opened, const std::string& name, geometry::LevelLines* lines,
                   tree::Findings* findings);

/// Appends "varnek-tree: <set>: [warning: ]<message>\n".
void appendFindingLine(const std::string& set, const tree::Finding& finding, std::string* err);

}  // namespace varnek::cli

#endif
