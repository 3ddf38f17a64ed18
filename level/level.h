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

#include "common/output.h"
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

/// A line in one layout for both games.
struct LineDef {
  uint16_t start = 0;              // start vertex
  uint16_t end = 0;                // end vertex
  uint16_t flags = 0;
  uint16_t type = 0;               // 0 for a Hexen line
  uint16_t tag = 0;                // 0 for a Hexen line
  uint16_t sideDef[2] = {0, 0};    // right, left; 0xFFFF = none
  uint8_t special = 0;             // 0 for a DOOM line
  uint8_t args[5] = {0, 0, 0, 0, 0};  // all 0 for a DOOM line
};

/// SIDEDEFS record (30 bytes): only the sector it faces is used.
struct SideDef {
  uint16_t sector = 0;
};

/// SEGS record (12 bytes), the fields that are checked.
struct Seg {
  uint16_t start = 0;
  uint16_t end = 0;
  uint16_t lineDef = 0;
};

/// SSECTORS record (4 bytes): segs first .. first + num - 1.
struct SubSector {
  uint16_t num = 0;
  uint16_t first = 0;
};

/// Bit 15 of a child reference marks a subsector; the low 15 bits number it.
inline constexpr uint32_t kSubSectorBit = 0x8000;

/// NODES record (28 bytes).
struct Node {
  int16_t x = 0;   // a point on the partition line
  int16_t y = 0;
  int16_t dx = 0;  // the line's direction
  int16_t dy = 0;
  uint8_t bbox[2][8] = {};         // boxes of child[0]'s and child[1]'s sides
  uint16_t child[2] = {0, 0};      // right, left
};

/// Empties `records` and makes room for `count` of them, growing as
/// push_back would: levels of a run that come ever bigger reallocate a few
/// times, not every time.
template <typename Record>
void startRecords(std::vector<Record>* records, size_t count) {
  records->clear();
  if (count > records->capacity()) records->reserve(std::max(count, 2 * records->capacity()));
}

/// Decodes the 28-byte NODES record at `record`.
Node decodeNode(const uint8_t* record);

inline constexpr uint32_t kThingSize[2] = {10, 20};     // DOOM, Hexen
inline constexpr uint32_t kLineDefSize[2] = {14, 16};   // DOOM, Hexen
inline constexpr uint32_t kSideDefSize = 30;
inline constexpr uint32_t kVertexSize = 4;
inline constexpr uint32_t kSectorSize = 26;
inline constexpr uint32_t kSegSize = 12;
inline constexpr uint32_t kSubSectorSize = 4;
inline constexpr uint32_t kNodeSize = 28;

/// The memory of a Level's records and lump buffers, handed from one Level
/// to the next.  Levels of a run come one after another with records of
/// similar sizes: reusing the memory of the one before spares allocating,
/// and having the system clear, the same pages again for every level.
struct LevelStorage {
  std::vector<uint8_t> lineDefBytes;
  std::vector<LineDef> lineDefs;
  std::vector<SideDef> sideDefs;
  std::vector<Seg> segs;
  std::vector<SubSector> subSectors;
  std::vector<Node> nodes;
};

class Level {
 public:
  /// Loads level `name` (up to 8 characters, upper-cased) from `wad`.  With
  /// no WAD, or no such marker in its directory, every slot stays empty.
  /// "Argh!!!" goes to `output` when the line layout cannot be told.  With
  /// `storage`, the level takes its memory from there and gives it back,
  /// emptied, when destroyed; `storage` must outlive the level.
  Level(WadFile* wad, const char* name, Output& output, LevelStorage* storage = nullptr);
  ~Level();
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  /// Checks every cross reference and writes one finding per fault to
  /// standard error.  True when there was none.
  bool isValid(Output& output) const;

  /// Rebuilds lineDefs from the LINEDEFS bytes in the given layout.
  void convertLineDefs(bool hexen);
  /// The line and sidedef checks of isValid, silently.
  bool checkLineReferences() const;

  const LumpSlot& slot(int index) const { return slots[index]; }

  WadFile* wad = nullptr;   // not owned
  char name[8] = {};        // upper case, not terminated at 8 characters
  bool hexenFormat = false;
  LumpSlot slots[kSlotCount];

  std::vector<LineDef> lineDefs;
  std::vector<SideDef> sideDefs;
  std::vector<Seg> segs;
  std::vector<SubSector> subSectors;
  std::vector<Node> nodes;

 private:
  void load(Output& output);
  void detectFormat(Output& output);
  // Exchanges the memory of the records and buffers with `storage`.
  void swapStorage(LevelStorage& storage);

  // The LINEDEFS lump as read; its layout is decided before it is converted.
  std::vector<uint8_t> lineDefBytes_;
  LevelStorage* storage_ = nullptr;
};

}  // namespace varnek

#endif
