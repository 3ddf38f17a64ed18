// One level read from one WAD: its twelve lump slots, the records that the
// checks and the node comparison read, and the line layout (DOOM or Hexen).
//
// A level is its marker lump followed by its lumps; they are looked up by
// name among the entries right after the marker in the WAD's own directory.
#ifndef VARNEK_LEVEL_LEVEL_H
#define VARNEK_LEVEL_LEVEL_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/byte_reader.h"
#include "level/records.h"
#include "wad/wad_file.h"

namespace varnek {

/// The slots of a level, in the order in which its lumps are looked up.
enum LumpSlotIndex : int {
  kMarkerSlot = 0,
  kThingsSlot,
  kLineDefsSlot,
  kSideDefsSlot,
  kVertexesSlot,
  kSectorsSlot,
  kSegsSlot,
  kSubSectorsSlot,
  kNodesSlot,
  kRejectSlot,
  kBlockMapSlot,
  kBehaviorSlot,
  kSlotCount
};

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
  bool found[kSlotCount] = {};
  ByteSpan bytes[kSlotCount];
};

/// What a cross-reference check found wrong, by record.
enum class LevelFaultKind : uint8_t {
  LineVertex,          // LINEDEFS[index]'s start (part 0) or end (1) vertex
  LineSideDef,         // LINEDEFS[index]'s right (part 0) or left (1) sidedef
  SideDefSector,       // SIDEDEFS[index], used by a line, faces no sector
  SegVertex,           // SEGS[index]'s start (part 0) or end (1) vertex
  SegLineDef,          // SEGS[index]'s linedef
  SegZeroLength,       // SEGS[index] starts where it ends
  SubSectorFirst,      // SSECTORS[index]'s first seg
  SubSectorNum,        // SSECTORS[index]'s segs run past SEGS
  NodesStructure,      // fewer than two nodes
  NodeDirection,       // NODES[index] has dx == dy == 0
  NodeSubSectorChild,  // NODES[index].child[part] names a subsector past SSECTORS
  NodeChild,           // NODES[index].child[part] names a node past NODES
};

/// One fault: the record, the value that is out of range and the count of
/// the lump it points into, as the 16-bit fields and 32-bit counts read.
struct LevelFault {
  LevelFaultKind kind = LevelFaultKind::NodesStructure;
  uint8_t part = 0;
  int32_t index = 0;
  int32_t value = 0;
  int32_t count = 0;
};

/// Takes each fault as the checks find it.
struct LevelFaultSink {
  void* context = nullptr;
  void (*take)(void* context, const LevelFault& fault) = nullptr;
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

  /// Checks every cross reference and hands one record per fault to
  /// `sink` as it is found, in the order of the lumps and their records:
  /// a hostile level can hold millions.  True when there was none.
  /// render/classic_validation.h tells them as varnek does.
  bool findFaults(LevelFaultSink sink) const;

  /// Rebuilds lineDefs from the LINEDEFS bytes in the given layout.
  void convertLineDefs(bool hexen);
  /// The line and sidedef checks of findFaults, without records.
  bool checkLineReferences() const;

  const LumpSlot& slot(int index) const { return slots[index]; }

  WadFile* wad = nullptr;   // not owned
  char name[8] = {};        // upper case, not terminated at 8 characters
  bool hexenFormat = false;
  /// Neither line layout fits better than the other: the DOOM one is taken.
  bool layoutUnsure = false;
  LumpSlot slots[kSlotCount];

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
  void clearRecordsOf(int slot);
  void clearRecords();
  void detectFormat();
  // Exchanges the memory of the records and buffers with `storage`.
  void swapStorage(LevelStorage& storage);

  // The LINEDEFS lump as read; its layout is decided before it is converted,
  // and a trial of both layouts converts it twice.
  std::vector<uint8_t> lineDefBytes_;
  LevelStorage* storage_ = nullptr;
};

}  // namespace varnek

#endif
