// The levels of a WAD set, over the merged WADs, and the reading of one
// level's tree lumps into a LevelData.
//
// In one WAD:
// - a binary level is a marker of any name followed directly by level lumps
//   (THINGS, LINEDEFS, SIDEDEFS, VERTEXES, SEGS, SSECTORS, NODES, SECTORS,
//   REJECT, BLOCKMAP, BEHAVIOR); its lumps are the run of such names;
// - a UDMF level is a marker whose next lump is TEXTMAP; its lumps run up to
//   ENDMAP (without one, up to the next marker or the end, with a warning);
// - GL lumps (GL_VERT, GL_SEGS, GL_SSECT, GL_NODES, GL_PVS) follow a marker
//   whose name starts "GL_".  They belong to the level named by the rest of
//   the marker's name (GL_MAP01: MAP01); for GL_LEVEL, to the level its
//   "LEVEL=" line names; else, as zdbsp cuts long names to eight characters
//   (GL_LONGM for LONGMAP1), an empty marker of eight characters may name
//   any level whose name begins with its rest: the level right before the
//   marker when its name does (zdbsp writes each level's GL lumps right
//   after it), else the one level of that beginning; when several could
//   be meant, the lumps go to none, with a warning.  A GL marker with text
//   is glbsp's, which never cuts a name: GL_ABCDE with text is ABCDE's.
//
// The level window of a binary level (which lumps after its marker are its
// own) is one rule, takeBinaryLevel in level_index.cc: the run of level
// lumps after the marker, where a lump of no level role (FOO after
// LINEDEFS) is skipped, with a warning, when a lump of a role the level
// lacks still follows it.  So neither does it end the level, nor is it
// taken for a level of its own.  Engines differ here (vanilla DOOM takes the
// lumps by position after the marker, ZDoom by name in their usual order);
// the tree lumps are found by name either way.
// Over a set, levels come in the order of their first appearance.  A later
// WAD's level of the same name replaces the earlier level's lumps as a whole,
// normal and GL ones; GL lumps of a later WAD that does not hold their level
// (a .gwa patch) replace the GL lumps of the earlier level.
//
// Indexing reads the directories only, and of the lumps only a GL_LEVEL
// marker's first bytes (for its LEVEL= line).
#ifndef VARNEK_TREE_LEVEL_INDEX_H
#define VARNEK_TREE_LEVEL_INDEX_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tree/level_data.h"
#include "tree/tree.h"
#include "tree/wad_set.h"
#include "wad/name_table.h"
#include "wad/names.h"
#include "wad/wad_file.h"

namespace varnek::tree {

/// The lumps a level can hold, by what they are to the level.
enum class LumpRole : uint8_t {
  Marker,
  Things,
  LineDefs,
  SideDefs,
  Vertexes,
  Segs,
  SSectors,
  Nodes,
  Sectors,
  Reject,
  BlockMap,
  Behavior,
  TextMap,  // UDMF levels
  ZNodes,   // UDMF levels
  GlMarker,
  GlVert,
  GlSegs,
  GlSsect,
  GlNodes,
  GlPvs,
};
inline constexpr size_t kLumpRoleCount = static_cast<size_t>(LumpRole::GlPvs) + 1;

/// The roles of a binary level's lumps follow the marker in LevelLump's
/// order (wad/names.h).
constexpr LumpRole roleOfLevelLump(LevelLump lump) { return static_cast<LumpRole>(static_cast<size_t>(lump) + 1); }
static_assert(roleOfLevelLump(LevelLump::Things) == LumpRole::Things);
static_assert(roleOfLevelLump(LevelLump::Behavior) == LumpRole::Behavior);

/// The lump of a binary level's role, Things to Behavior.
constexpr LevelLump levelLumpOfRole(LumpRole role) { return static_cast<LevelLump>(static_cast<size_t>(role) - 1); }

/// One lump of a level: the WAD that holds it and its directory entry, or
/// none (both null).
struct LumpRef {
  WadFile* wad = nullptr;
  const LumpEntry* entry = nullptr;

  bool present() const { return entry != nullptr; }
};

struct LevelRef {
  std::string name;  // the marker's name, upper case
  bool udmf = false;
  LumpRef lumps[kLumpRoleCount];
  // The first bytes of a GL_LEVEL marker, read while indexing for its
  // LEVEL= line; glMarkerWhole when they are the whole lump, so that the
  // marker need not be read again.
  std::vector<uint8_t> glMarkerBytes;
  bool glMarkerWhole = false;

  const LumpRef& lump(LumpRole role) const { return lumps[static_cast<size_t>(role)]; }
  LumpRef& lump(LumpRole role) { return lumps[static_cast<size_t>(role)]; }
};

/// The levels of a set, in order, and a table of them by name.
struct LevelList {
  std::vector<LevelRef> levels;
  // Name key -> position in levels; behind a pointer, as the table does
  // not move.
  std::unique_ptr<NameTable> byName = std::make_unique<NameTable>();

  size_t size() const { return levels.size(); }
  bool empty() const { return levels.empty(); }
  const LevelRef& operator[](size_t k) const { return levels[k]; }
  std::vector<LevelRef>::const_iterator begin() const { return levels.begin(); }
  std::vector<LevelRef>::const_iterator end() const { return levels.end(); }
};

/// The levels of `set`, merged as said above.  Oddities of the directories
/// (a UDMF level without ENDMAP, GL lumps that belong to no level, a level
/// twice in one WAD) are added to `warnings`.  The LevelRefs point into the
/// WADs of `set`, which must outlive them.
LevelList indexLevels(const WadSet& set, Findings* warnings);

/// The level named `name` (any case), or null; one look-up in a table
/// seeded per process, whatever the names.
const LevelRef* findLevel(const LevelList& levels, std::string_view name);

/// Reads the lumps of `level` that its trees need (each once; never THINGS,
/// SIDEDEFS, SECTORS, REJECT, BLOCKMAP or GL_PVS, and LINEDEFS only for its
/// size) into `data`, which is replaced: the tree lumps, the level's own
/// vertices (VERTEXES, or TEXTMAP's vertex blocks) and its line count
/// (LINEDEFS records of 14 bytes, 16 in a level with BEHAVIOR; or TEXTMAP's
/// linedef blocks).  Lumps cut short by the end of the file, or not a whole
/// number of records, give warnings.  Returns false, with an error in
/// `findings`, when the level's geometry cannot be had: a TEXTMAP that does
/// not parse.
///
/// Threads: the lumps are read at their offsets (readLumpShared), never
/// through a stream's position, so any number of threads may read levels
/// of one set at once, each into its own `data`.
bool readLevelData(const LevelRef& level, LevelData* data, Findings* findings);

/// Reads all of `ref`'s lump that the file holds into `bytes` (replaced;
/// empty when the level has no such lump), as readLevelData reads: safe on
/// many threads at once.
void readLumpOf(const LumpRef& ref, std::vector<uint8_t>* bytes);

}  // namespace varnek::tree

#endif
