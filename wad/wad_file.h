// One WAD file open for reading: its header, its directory, lump lookups by
// name within a range of the directory, and lump reads.
//
// A WAD is outside input.  Every count and offset of the header and the
// directory is checked against the size of the file before it is used, so
// no allocation is larger than what the file can supply.
#ifndef VARNEK_WAD_WAD_FILE_H
#define VARNEK_WAD_WAD_FILE_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varnek {

/// The outcome of the last file step.  The values are those the tool has
/// always used; there is no 3.  NotARegularFile came later: the path names
/// a folder, a FIFO, a socket or a device, which is refused unopened, since
/// opening a FIFO waits for a writer and none of them can be sought in.
enum class OpenStatus : int32_t {
  Ok = 1,
  NoReadAccess = 2,
  NotAWad = 4,
  Missing = 5,
  SeekFailed = 6,
  ReadFailed = 7,
  NotARegularFile = 8,
};

enum class GameStyle : int32_t { Unknown = 0, Doom = 1, Doom2 = 2, Heretic = 3, Hexen = 4 };

/// How the levels of a WAD are named.
enum class MapScheme : int32_t { None = 0, Episodic = 1, Numbered = 2, Scripted = 3 };

/// The 12-byte header at offset 0.
struct FileHeader {
  char kind[4] = {};              // "IWAD" or "PWAD", not terminated
  uint32_t lumpCount = 0;         // number of directory entries
  uint32_t directoryOffset = 0;   // file offset of the first entry
};

/// One 16-byte directory entry.
struct LumpEntry {
  uint32_t offset = 0;  // file offset of the lump's data
  uint32_t size = 0;    // size of the data in bytes, as the directory says
  char name[8] = {};    // NUL-padded, not terminated when 8 characters long
};

/// A directory position, or none.  Positions run from 0 to lumpCount, the
/// last one meaning "one past the last entry".
using LumpPosition = std::optional<uint64_t>;

class WadFile {
 public:
  /// Keeps `path` and opens the file; `status` then tells whether the WAD is
  /// usable (Ok) or is to be destroyed.  NotAWad means a header kind other
  /// than "IWAD" or "PWAD", which `header.kind` still holds.
  explicit WadFile(std::string path);
  /// The same, with the directory read into `room(lumpCount)` when that
  /// gives room for the header's lumpCount entries (a stack's arena, see
  /// WadStack::directoryRoom), else into `directory`.  `room` is asked
  /// only once the count is known to fit the file.
  template <typename Room>
  WadFile(std::string filePath, Room room) : path(std::move(filePath)) {
    init();
    LumpEntry* given = nullptr;
    if (openToDirectory() && directoryFits()) given = room(header.lumpCount);
    finishOpen(given);
  }
  ~WadFile();
  WadFile(const WadFile&) = delete;
  WadFile& operator=(const WadFile&) = delete;

  /// Releases the directory, the kept copies and the stream.
  void close();

  /// The position of `entry` in the directory, or none when `entry` is not
  /// one of this WAD's entries.
  std::optional<uint32_t> positionOf(const LumpEntry* entry) const;

  /// The first entry of the whole directory named `name` (sameLumpName), or
  /// null: the answer of a scan from the first entry.  Level names and the
  /// marker names that classify a WAD ("BEHAVIOR", "M_HTIC", "SHT2A0") and
  /// "SECTORS" are answered without a scan; other names are scanned for.
  const LumpEntry* findFirst(const char* name) const;

  /// How many bytes of `entry`'s data the file actually holds: its size, cut
  /// at the end of the file; 0 when the offset cannot be reached.
  uint32_t heldSize(const LumpEntry& entry) const;

  std::string path;
  std::FILE* stream = nullptr;
  FileHeader header;
  /// The directory: header.lumpCount entries in file order, in `directory`
  /// or in the room that the constructor was given.
  std::span<const LumpEntry> entries() const { return {entries_, entryCount_}; }

  // The room of the entries when no other was given; empty otherwise.
  std::vector<LumpEntry> directory;
  OpenStatus status = OpenStatus::Ok;
  // The errno of an open that failed (0 otherwise), for a finer message than
  // the status alone gives: "too many open files" is no question of access.
  int openError = 0;
  GameStyle style = GameStyle::Unknown;
  MapScheme mapScheme = MapScheme::None;
  const LumpEntry* firstLevel = nullptr;  // first entry with a level name

 private:
  friend bool readLump(const LumpEntry* entry, WadFile& wad, bool keepCopy,
                       std::vector<uint8_t>* data);
  friend uint32_t readLumpPart(const LumpEntry* entry, WadFile& wad, uint32_t start,
                               uint32_t size, uint8_t* out);
  friend uint32_t readLumpShared(const LumpEntry* entry, const WadFile& wad, uint32_t start,
                                 uint32_t size, uint8_t* out);

  void init();
  // Opens the file and reads the header: false when the WAD is unusable.
  bool openToDirectory();
  // Whether the directory the header claims lies within the file.
  bool directoryFits() const;
  // Reads the directory, into `room` unless it is null, and classifies.
  void finishOpen(LumpEntry* room);
  bool readHeader();
  void readDirectory(LumpEntry* room);
  void classify();
  /// The number of a name whose first entry is recorded (level names first,
  /// then the markers), or -1.
  static int recordedNameNumber(uint64_t key);
  /// One file step: seeks to `offset` and reads up to `size` bytes into
  /// `data`, under the status discipline.
  void readAt(uint32_t offset, uint32_t size, std::vector<uint8_t>* data);
  /// The same step into `out`, which has room for `size` bytes; returns the
  /// number of bytes read.
  uint32_t readInto(uint64_t offset, uint32_t size, uint8_t* out);

  // The names whose first entry is recorded as the directory is read: the
  // only ones the program looks up in a WAD's own directory.  Level names
  // come first, numbered E1M1..E4M9 then MAP01..MAP99.
  static constexpr int kLevelNameCount = 4 * 9 + 99;
  static constexpr int kMarkerNameCount = 4;  // see kMarkerKeys in wad_file.cc
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  LumpEntry* entries_ = nullptr;
  uint32_t entryCount_ = 0;
  uint64_t fileSize_ = 0;
  // Where the stream stands after the last read, so that a read that goes
  // on from there (the next block of a lump) needs no seek; kUnknownPosition
  // after anything else.  Atomic only because readLumpShared, which may
  // move the position, forgets it from any thread.
  static constexpr uint64_t kUnknownPosition = ~uint64_t{0};
  mutable std::atomic<uint64_t> streamPosition_{kUnknownPosition};
  // Kept copies of lump data, by directory position.
  std::unordered_map<uint32_t, std::vector<uint8_t>> lumpCache_;
  // The position of the first entry of each recorded name, or kNotFound.
  uint32_t firstOfName_[kLevelNameCount + kMarkerNameCount];
};

/// The first entry from `from` to `to` (both included) named `name`, or null.
/// `from` none means the first entry, `to` none the last; a `to` one past the
/// last entry is the last entry, a `to` or `from` further out finds nothing.
const LumpEntry* findLump(LumpPosition from, const WadFile& wad, LumpPosition to,
                          const char* name);

/// Reads `entry`'s data into `data` (replacing its contents): as many bytes
/// as the file holds, at most the entry's size.  When `keepCopy` is true the
/// bytes are kept, and every later read of the entry is served from the copy
/// without touching the file or `status`.  Returns false, with `data`
/// empty, when `entry` is not one of `wad`'s entries.
bool readLump(const LumpEntry* entry, WadFile& wad, bool keepCopy, std::vector<uint8_t>* data);

/// Reads up to `size` bytes of `entry`'s data from byte `start` of the lump
/// on into `out`, as far as the lump and the file hold them, and returns how
/// many it read: a lump read a block at a time, without holding it whole.
/// Served from a kept copy when there is one; otherwise one file step, as
/// in readLump.  Returns 0 when `entry` is not one of `wad`'s entries.
uint32_t readLumpPart(const LumpEntry* entry, WadFile& wad, uint32_t start, uint32_t size,
                      uint8_t* out);

/// readLumpPart for many threads at once: the same bytes, read at their
/// offset without the stream's position and without `status`, so that
/// threads reading levels of one WAD need no lock.  Returns the number of
/// bytes read; fewer than asked when the file is cut short or a read fails.
uint32_t readLumpShared(const LumpEntry* entry, const WadFile& wad, uint32_t start,
                        uint32_t size, uint8_t* out);

}  // namespace varnek

#endif
