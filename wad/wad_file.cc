#include "wad/wad_file.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>

#include "common/bytes.h"
#include "common/file_kind.h"
#include "common/file_read.h"
#include "common/memory.h"
#include "wad/name_table.h"
#include "wad/names.h"

namespace varnek {

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kEntrySize = 16;
// Offsets are seeked to as signed 32-bit values: 0x80000000 and beyond
// cannot be reached.
constexpr uint32_t kFirstUnreachableOffset = 0x80000000u;

static_assert(sizeof(LumpEntry) == kEntrySize && offsetof(LumpEntry, size) == 4 &&
              offsetof(LumpEntry, name) == 8);

// The other names whose first entry is recorded, after the level names.
constexpr uint64_t kMarkerKeys[] = {lumpNameKey("BEHAVIOR"), lumpNameKey("M_HTIC"),
                                    lumpNameKey("SHT2A0"), lumpNameKey("SECTORS")};

}  // namespace

// Two names have one number exactly when sameLumpName holds for them, that
// is when their keys are equal.
int WadFile::recordedNameNumber(uint64_t key) {
  if (isLevelKey(key)) {
    const int first = static_cast<int>((key >> 8) & 0xFF);
    const int third = static_cast<int>((key >> 24) & 0xFF);
    if ((key & 0xFF) == 'E') return (first - '1') * 9 + (third - '1');
    return 4 * 9 + (third - '0') * 10 + (static_cast<int>((key >> 32) & 0xFF) - '0') - 1;
  }
  for (int i = 0; i < kMarkerNameCount; ++i) {
    if (key == kMarkerKeys[i]) return kLevelNameCount + i;
  }
  return -1;
}

WadFile::WadFile(std::string filePath) : path(std::move(filePath)) {
  init();
  if (openToDirectory()) finishOpen(nullptr);
}

void WadFile::init() {
  static_assert(std::size(kMarkerKeys) == kMarkerNameCount);
  std::fill(std::begin(firstOfName_), std::end(firstOfName_), kNotFound);
}

WadFile::~WadFile() { close(); }

bool WadFile::openToDirectory() {
  // Asked before any open, so that what is not a file is never opened:
  // opening a device may act on it, and opening a FIFO lets go a writer
  // that waits in its own open for someone else.  What cannot be asked (a
  // missing file) is left to the opens below.
  if (fileKindOf(path.c_str()) == FileKind::Other) {
    status = OpenStatus::NotARegularFile;
    return false;
  }
  // The first open only tells a missing file from one that cannot be read.
  // Neither open waits on what has taken the file's place since it was asked.
  bool notRegular = false;
  errno = 0;
  std::FILE* probe = openRegularFile(path.c_str(), &notRegular);
  if (probe == nullptr) {
    openError = errno;
    status = notRegular         ? OpenStatus::NotARegularFile
             : errno == ENOENT ? OpenStatus::Missing
                               : OpenStatus::NoReadAccess;
    return false;
  }
  std::fclose(probe);

  errno = 0;
  stream = openRegularFile(path.c_str(), &notRegular);
  if (stream == nullptr) {
    openError = errno;
    status = notRegular ? OpenStatus::NotARegularFile : OpenStatus::Missing;
    return false;
  }
  // Every read asks for exactly the bytes it needs, at a place chosen by a
  // seek: a stream buffer would only fetch bytes around them that nothing
  // uses, and fetch them again after the next seek.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  // Every count and offset is checked against this size before use.
  if (std::fseek(stream, 0, SEEK_END) == 0) {
    long end = std::ftell(stream);
    fileSize_ = end < 0 ? 0 : static_cast<uint64_t>(end);
  }
  if (!readHeader()) {
    status = OpenStatus::NotAWad;
    return false;
  }
  // A short header of the right kind is usable: its missing bytes count as 0.
  status = OpenStatus::Ok;
  return true;
}

void WadFile::finishOpen(LumpEntry* room) {
  if (status != OpenStatus::Ok) return;
  readDirectory(room);
  if (status != OpenStatus::Ok) return;
  classify();
}

bool WadFile::directoryFits() const {
  const uint64_t needed = static_cast<uint64_t>(header.lumpCount) * kEntrySize;
  const uint64_t available =
      fileSize_ > header.directoryOffset ? fileSize_ - header.directoryOffset : 0;
  return header.directoryOffset < kFirstUnreachableOffset && needed <= available;
}

void WadFile::readAt(uint32_t offset, uint32_t size, std::vector<uint8_t>* data) {
  // Never allocate more than the file can supply, whatever the size says.
  const uint64_t available = fileSize_ > offset ? fileSize_ - offset : 0;
  data->resize(static_cast<size_t>(std::min<uint64_t>(size, available)));
  data->resize(readInto(offset, size, data->data()));
}

uint32_t WadFile::readInto(uint64_t offset, uint32_t size, uint8_t* out) {
  status = OpenStatus::Ok;
  if (stream == nullptr) {
    status = OpenStatus::Missing;
    return 0;
  }
  if (offset >= kFirstUnreachableOffset) {
    status = OpenStatus::SeekFailed;
    return 0;
  }
  if (offset != streamPosition_) {
    streamPosition_ = kUnknownPosition;
    if (std::fseek(stream, static_cast<long>(offset), SEEK_SET) != 0) {
      status = OpenStatus::SeekFailed;
      return 0;
    }
  }
  // Reads no further than the file goes: `out` may hold only that much.
  const uint64_t available = fileSize_ > offset ? fileSize_ - offset : 0;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, available));
  const size_t got = wanted == 0 ? 0 : std::fread(out, 1, wanted, stream);
  // Unbuffered: the stream stands right behind the bytes handed over,
  // unless the read failed.
  streamPosition_ = got == wanted ? offset + got : kUnknownPosition;
  if (got < size) status = OpenStatus::ReadFailed;
  return static_cast<uint32_t>(got);
}

bool WadFile::readHeader() {
  std::vector<uint8_t> bytes;
  readAt(0, kHeaderSize, &bytes);
  bytes.resize(kHeaderSize, 0);
  std::memcpy(header.kind, bytes.data(), 4);
  header.lumpCount = readU32(bytes.data() + 4);
  header.directoryOffset = readU32(bytes.data() + 8);
  return std::memcmp(header.kind, "IWAD", 4) == 0 || std::memcmp(header.kind, "PWAD", 4) == 0;
}

void WadFile::readDirectory(LumpEntry* room) {
  status = OpenStatus::Ok;
  if (header.directoryOffset >= kFirstUnreachableOffset) {
    status = OpenStatus::SeekFailed;
    return;
  }
  // A directory that runs past the end of the file cannot be complete: say
  // so before allocating room for all the entries it claims.
  if (!directoryFits()) {
    status = OpenStatus::ReadFailed;
    return;
  }
  if (stream == nullptr) {
    status = OpenStatus::Missing;
    return;
  }
  streamPosition_ = kUnknownPosition;
  if (std::fseek(stream, header.directoryOffset, SEEK_SET) != 0) {
    status = OpenStatus::SeekFailed;
    return;
  }
  // Read once, straight into the entries: on a little-endian machine a
  // directory record is a LumpEntry byte for byte.  A room of its own is
  // advised before it is touched, since a big directory is page faults
  // first.
  if (room == nullptr) {
    directory.reserve(header.lumpCount);
    adviseHugePages(directory.data(), directory.capacity() * sizeof(LumpEntry));
    directory.resize(header.lumpCount);
    room = directory.data();
  }
  if (std::fread(room, kEntrySize, header.lumpCount, stream) != header.lumpCount) {
    status = OpenStatus::ReadFailed;
    directory.clear();
    return;
  }
  entries_ = room;
  entryCount_ = header.lumpCount;
  if constexpr (std::endian::native != std::endian::little) {
    for (LumpEntry& entry : std::span<LumpEntry>(entries_, entryCount_)) {
      uint8_t record[kEntrySize];
      std::memcpy(record, &entry, kEntrySize);
      entry.offset = readU32(record);
      entry.size = readU32(record + 4);
    }
  }
}

void WadFile::classify() {
  // One pass in directory order: a name keeps its first position.  A table
  // of every name would cost more than the directory itself for the few
  // names ever asked for.
  for (uint32_t i = 0; i < entryCount_; ++i) {
    const uint64_t key = directoryNameKey(entries_[i].name);
    // Most names fail on their first byte.
    const uint64_t first = key & 0xFF;
    if (first != 'E' && first != 'M' && first != 'B' && first != 'S') continue;
    const int number = recordedNameNumber(key);
    if (number >= 0 && firstOfName_[number] == kNotFound) firstOfName_[number] = i;
    if (firstLevel == nullptr && number >= 0 && number < kLevelNameCount) {
      firstLevel = &entries_[i];
    }
  }
  if (findFirst("BEHAVIOR") != nullptr) {
    style = GameStyle::Hexen;
  } else if (findFirst("M_HTIC") != nullptr) {
    style = GameStyle::Heretic;
  } else if (findFirst("SHT2A0") != nullptr) {
    style = GameStyle::Doom2;
  }
  switch (style) {
    case GameStyle::Doom:
    case GameStyle::Heretic:
      mapScheme = MapScheme::Episodic;
      break;
    case GameStyle::Doom2:
      mapScheme = MapScheme::Numbered;
      break;
    case GameStyle::Hexen:
      mapScheme = MapScheme::Scripted;
      break;
    case GameStyle::Unknown:
      if (firstLevel == nullptr) {
        mapScheme = MapScheme::None;
      } else {
        mapScheme = firstLevel->name[0] == 'E' ? MapScheme::Episodic : MapScheme::Numbered;
      }
      break;
  }
  if (style == GameStyle::Unknown && mapScheme == MapScheme::Numbered) style = GameStyle::Doom2;
}

void WadFile::close() {
  lumpCache_.clear();
  std::fill(std::begin(firstOfName_), std::end(firstOfName_), kNotFound);
  directory.clear();
  directory.shrink_to_fit();
  entries_ = nullptr;
  entryCount_ = 0;
  firstLevel = nullptr;
  if (stream != nullptr) {
    std::fclose(stream);
    stream = nullptr;
  }
  header = FileHeader{};
}

std::optional<uint32_t> WadFile::positionOf(const LumpEntry* entry) const {
  // Compared with std::less, which orders any two pointers.
  const std::less<const LumpEntry*> before;
  if (entryCount_ == 0 || before(entry, entries_) || !before(entry, entries_ + entryCount_)) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(entry - entries_);
}

const LumpEntry* WadFile::findFirst(const char* name) const {
  const int number = recordedNameNumber(lumpNameKey(name));
  if (number >= 0) {
    return firstOfName_[number] == kNotFound ? nullptr : &entries_[firstOfName_[number]];
  }
  return findLump(std::nullopt, *this, std::nullopt, name);
}

uint32_t WadFile::heldSize(const LumpEntry& entry) const {
  if (auto position = positionOf(&entry)) {
    auto kept = lumpCache_.find(*position);
    if (kept != lumpCache_.end()) return static_cast<uint32_t>(kept->second.size());
  }
  if (entry.offset >= kFirstUnreachableOffset || fileSize_ <= entry.offset) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(entry.size, fileSize_ - entry.offset));
}

const LumpEntry* findLump(LumpPosition from, const WadFile& wad, LumpPosition to,
                          const char* name) {
  const std::span<const LumpEntry> directory = wad.entries();
  const uint64_t lumpCount = directory.size();
  uint64_t start = from.value_or(0);
  if (start > lumpCount) return nullptr;
  if (lumpCount == 0) return nullptr;
  uint64_t last = lumpCount - 1;
  if (to) {
    if (*to > lumpCount) return nullptr;
    last = std::min(last, *to);
  }
  for (uint64_t i = start; i <= last; ++i) {
    if (sameLumpName(directory[i].name, name)) return &directory[i];
  }
  return nullptr;
}

namespace {

// Up to `wanted` bytes of a kept copy from byte `start` on into `out`.
uint32_t copyKept(const std::vector<uint8_t>& copy, uint32_t start, uint32_t wanted, uint8_t* out) {
  const size_t available = copy.size() > start ? copy.size() - start : 0;
  const size_t count = std::min<size_t>(wanted, available);
  if (count != 0) std::memcpy(out, copy.data() + start, count);
  return static_cast<uint32_t>(count);
}

}  // namespace

uint32_t readLumpPart(const LumpEntry* entry, WadFile& wad, uint32_t start, uint32_t size,
                      uint8_t* out) {
  std::optional<uint32_t> position = wad.positionOf(entry);
  if (!position || start >= entry->size) return 0;
  const uint32_t wanted = std::min(size, entry->size - start);
  auto kept = wad.lumpCache_.find(*position);
  if (kept != wad.lumpCache_.end()) return copyKept(kept->second, start, wanted, out);
  return wad.readInto(uint64_t{entry->offset} + start, wanted, out);
}

uint32_t readLumpShared(const LumpEntry* entry, const WadFile& wad, uint32_t start, uint32_t size,
                        uint8_t* out) {
  std::optional<uint32_t> position = wad.positionOf(entry);
  if (!position || start >= entry->size) return 0;
  const uint32_t wanted = std::min(size, entry->size - start);
  auto kept = wad.lumpCache_.find(*position);
  if (kept != wad.lumpCache_.end()) return copyKept(kept->second, start, wanted, out);
  if (wad.stream == nullptr) return 0;
  const uint64_t offset = uint64_t{entry->offset} + start;
  // No further than the file goes: `out` may hold only that much.
  const uint64_t available = wad.fileSize_ > offset ? wad.fileSize_ - offset : 0;
  const size_t count = static_cast<size_t>(std::min<uint64_t>(wanted, available));
  const size_t got = count == 0 ? 0 : readFileAt(wad.stream, offset, count, out);
  wad.streamPosition_.store(WadFile::kUnknownPosition, std::memory_order_relaxed);
  return static_cast<uint32_t>(got);
}

bool readLump(const LumpEntry* entry, WadFile& wad, bool keepCopy, std::vector<uint8_t>* data) {
  data->clear();
  std::optional<uint32_t> position = wad.positionOf(entry);
  if (!position) return false;
  auto kept = wad.lumpCache_.find(*position);
  if (kept != wad.lumpCache_.end()) {
    *data = kept->second;
    return true;
  }
  wad.readAt(entry->offset, entry->size, data);
  if (keepCopy) wad.lumpCache_[*position] = *data;
  return true;
}

}  // namespace varnek
