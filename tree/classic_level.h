// One level as varnek reads it from one WAD: its lumps of the binary
// level's roles (tree/level_index.h's LumpRole, marker to BEHAVIOR), the
// records that its checks and its node comparison read, and the line
// layout (DOOM or Hexen) told by tree/line_layout.h's rule.
//
// varnek's level window (classicLevelWindow) differs from varnek-tree's:
// the lumps are looked up by name among the entries right after the marker
// in the WAD's own directory, whatever else lies between them.
#ifndef VARNEK_TREE_CLASSIC_LEVEL_H
#define VARNEK_TREE_CLASSIC_LEVEL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_reader.h"
#include "tree/level_index.h"
#include "tree/line_layout.h"
#include "tree/vanilla_records.h"
#include "wad/wad_file.h"

namespace varnek {

using tree::LumpRole;

/// The roles of a binary level's own lumps, Marker to Behavior: the slots
/// of a Level, in LumpRole's order.
inline constexpr size_t kClassicRoleCount = static_cast<size_t>(LumpRole::Behavior) + 1;

/// The entries of a WAD's directory that varnek takes for a level's lumps:
/// `from` (the marker) to `to`, both included.
struct LumpWindow {
  uint64_t from = 0;
  uint64_t to = 0;
};

/// varnek's level window: the marker at `markerAt` of a directory of
/// `lumpCount` entries and the eleven entries after it.  The window is
/// bounded by the whole directory, not by the entries that follow the
/// marker: near the end of a large directory it can run past the end, and
/// then nothing is found in it, not even the marker.
LumpWindow classicLevelWindow(uint64_t markerAt, uint64_t lumpCount);

struct LumpSlot {
  uint32_t elementSize = 1;  // bytes per record
  uint32_t count = 0;        // whole records: byteSize / elementSize
  uint32_t byteSize = 0;     // bytes of the lump that the file holds
  bool found = false;        // the lump is in the level's range (size 0 too)
};

/// The memory of a Level's records and of its LINEDEFS bytes, handed from
/// one Level to the next.  Levels of a run come one after another with
/// records of similar sizes: reusing the memory of the one before spares
/// allocating, having the system clear, and clearing again the same pages
/// for every level.  What it holds between two levels means nothing.
struct LevelStorage {
  std::vector<uint8_t> lineDefBytes;
  std::vector<LineDef> lineDefs;
  std::vector<SideDef> sideDefs;
  std::vector<Seg> segs;
  std::vector<SubSector> subSectors;
  std::vector<Node> nodes;
};

/// The lumps of one level as bytes, for a level decoded without a file:
/// for each slot, whether the level has the lump, and the bytes of it that
/// are there (only their number counts for the lumps whose records are not
/// read).
struct LevelLumps {
  bool found[kClassicRoleCount] = {};
  ByteSpan bytes[kClassicRoleCount];

  /// Gives the level the lump of `role`, `bytes` as held.
  void set(LumpRole role, ByteSpan held) {
    found[static_cast<size_t>(role)] = true;
    bytes[static_cast<size_t>(role)] = held;
  }
};

class Level {
 public:
  /// Loads level `name` (up to 8 characters, upper-cased) from `wad`.  With
  /// no WAD, or no such marker in its directory, every slot stays empty.
  /// `layoutUnsure` is set when the line layout cannot be told.  With
  /// `storage`, the level takes its memory from there and gives it back,
  /// emptied, when destroyed; `storage` must outlive the level.
  Level(WadFile* wad, const char* name, LevelStorage* storage = nullptr);
  /// The level of `lumps`, decoded as a level read from a WAD is; `wad`
  /// stays null.  The bytes need not outlive the level.
  Level(const LevelLumps& lumps, const char* name, LevelStorage* storage = nullptr);
  ~Level();
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  /// Rebuilds lineDefs from the LINEDEFS bytes in the given layout.
  void convertLineDefs(bool hexen);
  /// Whether the lines name only existing vertices and sidedefs, and those
  /// sidedefs only existing sectors: tree/line_layout.h's trial, on the
  /// lines as converted.
  bool checkLineReferences() const;

  const LumpSlot& slot(LumpRole role) const { return slots[static_cast<size_t>(role)]; }
  LumpSlot& slot(LumpRole role) { return slots[static_cast<size_t>(role)]; }

  WadFile* wad = nullptr;   // not owned
  char name[8] = {};        // upper case, not terminated at 8 characters
  bool hexenFormat = false;
  /// Neither line layout fits better than the other: the DOOM one is taken.
  bool layoutUnsure = false;
  LumpSlot slots[kClassicRoleCount];  // by LumpRole

  std::vector<LineDef> lineDefs;
  std::vector<SideDef> sideDefs;
  std::vector<Seg> segs;
  std::vector<SubSector> subSectors;
  std::vector<Node> nodes;

 private:
  void setName(const char* levelName);
  void load();
  // Decodes the lumps whose records are read from `lumps`, and tells the
  // layout; the slots' sizes are set.
  void decode(const LevelLumps& lumps);
  void finish();
  void clearRecordsOf(LumpRole role);
  void clearRecords();
  void detectFormat();
  // The counts the line checks test against, with the sidedefs' sectors.
  tree::LineReferenceCounts lineReferenceCounts() const;
  // Exchanges the memory of the records and buffers with `storage`.
  void swapStorage(LevelStorage& storage);

  // The LINEDEFS lump as read; its layout is decided before it is converted,
  // and a trial of both layouts converts it twice.
  std::vector<uint8_t> lineDefBytes_;
  LevelStorage* storage_ = nullptr;
};

}  // namespace varnek

#endif
