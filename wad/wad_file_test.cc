/*
 * Checks how a WadFile is opened, searched and read, by writing small WADs into a temporary folder
 * and opening them from there. Malformed files are put together by hand or from raw directory
 * entries, while well-formed ones come whole from the builder. The tests look straight at the
 * WadFile's public state. Its status changes with later reads too, so the order of reads and
 * checks within a test matters.
 */
#include "wad/wad_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_dir.h"
#include "testing/wad_builder.h"

namespace varnek {
namespace {

using testing::Bytes;
using testing::TempDir;
using testing::WadBuilder;

struct Opened {
  std::unique_ptr<WadFile> wad;
};

// Each call writes to the same file name in `dir`, so tests that hold two WADs open at once build
// both from the same builder.
std::unique_ptr<Opened> openBytes(const TempDir& dir, const Bytes& bytes) {
  auto opened = std::make_unique<Opened>();
  opened->wad = std::make_unique<WadFile>(dir.writeBytes("test.wad", bytes));
  return opened;
}

// Makes the 12 bytes of a WAD header: four characters of kind without a terminator, then the lump
// count and the directory's offset.
Bytes header(const char* kind, uint32_t count, uint32_t offset) {
  Bytes bytes(kind, kind + 4);
  testing::putU32(bytes, count);
  testing::putU32(bytes, offset);
  return bytes;
}

TEST(WadFileOpen, ReportsEachKindOfFailure) {
  TempDir dir;
  Bytes cutDirectory = header("PWAD", 2, 12);
  // Two entries would end at 12 + 32 = 44 bytes. Stopping at 36 leaves one whole entry and half of
  // the second.
  cutDirectory.resize(12 + 16 + 8);
  struct Case {
    const char* what;
    Bytes bytes;
    OpenStatus status;
    std::string kind;  // the header's kind as kept for the message
  };
  // The offset is checked even when there are no lumps to read: 5000 passes in a 12-byte file, but
  // 0xFFFFFFF0, beyond a signed 32-bit offset, does not. Four bytes of a valid kind are enough for
  // Ok.
  const Case cases[] = {
      {"empty file", {}, OpenStatus::NotAWad, std::string(4, '\0')},
      {"lower-case kind", header("iwad", 0, 12), OpenStatus::NotAWad, "iwad"},
      {"NUL in the kind", {'A', 'B', 0, 0}, OpenStatus::NotAWad, std::string("AB\0\0", 4)},
      {"kind only", {'P', 'W', 'A', 'D'}, OpenStatus::Ok, "PWAD"},
      {"last entry cut short", cutDirectory, OpenStatus::ReadFailed, "PWAD"},
      {"huge lump count", header("IWAD", 0xFFFFFFFF, 12), OpenStatus::ReadFailed, "IWAD"},
      {"directory past 2 GiB", header("IWAD", 1, 0x80000000), OpenStatus::SeekFailed, "IWAD"},
      {"directory past 2 GiB, no lumps", header("IWAD", 0, 0xFFFFFFF0), OpenStatus::SeekFailed,
       "IWAD"},
      {"empty directory past the end", header("PWAD", 0, 5000), OpenStatus::Ok, "PWAD"},
  };
  for (const Case& c : cases) {
    WadFile wad(dir.writeBytes("test.wad", c.bytes));
    EXPECT_EQ(wad.status, c.status) << c.what;
    // The length is given because the kind has no terminator and may hold NUL bytes.
    EXPECT_EQ(std::string(wad.header.kind, 4), c.kind) << c.what;
  }
}

TEST(WadFileOpen, MissingFile) {
  TempDir dir;
  WadFile wad(dir.file("nothing.wad"));
  EXPECT_EQ(wad.status, OpenStatus::Missing);
}

TEST(WadFileOpen, AFolderNamedAsAWadIsRefusedUnopened) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("levels.wad"));
  WadFile wad(dir.file("levels.wad"));
  EXPECT_EQ(wad.status, OpenStatus::NotARegularFile);
  // A null stream together with a zero error number tells a refusal before opening from an open
  // that failed.
  EXPECT_EQ(wad.stream, nullptr);
  EXPECT_EQ(wad.openError, 0);
  EXPECT_EQ(std::string(wad.header.kind, 4), std::string(4, '\0'));
}

TEST(WadFileOpen, KindOnlyHasNoLumpsAndNoType) {
  TempDir dir;
  auto opened = openBytes(dir, {'P', 'W', 'A', 'D'});
  EXPECT_EQ(opened->wad->header.lumpCount, 0u);
  EXPECT_EQ(opened->wad->firstLevel, nullptr);
  EXPECT_EQ(opened->wad->style, GameStyle::Unknown);
  EXPECT_EQ(opened->wad->mapScheme, MapScheme::None);
}

TEST(WadFileOpen, TellsGameAndSchemeFromMarkersThenLevelNames) {
  struct Case {
    std::vector<const char*> lumps;
    GameStyle style;
    MapScheme scheme;
  };
  // The rows pin down precedence: BEHAVIOR outranks M_HTIC, and SHT2A0 outranks the episodic name
  // E1M1 that stands before it. Without a marker, MAP names give both game and scheme, but ExMy
  // names give only the scheme.
  const Case cases[] = {
      {{"BEHAVIOR", "M_HTIC", "MAP01"}, GameStyle::Hexen, MapScheme::Scripted},
      {{"M_HTIC", "MAP01"}, GameStyle::Heretic, MapScheme::Episodic},
      {{"E1M1", "SHT2A0"}, GameStyle::Doom2, MapScheme::Numbered},
      {{"MAP01", "MAP02"}, GameStyle::Doom2, MapScheme::Numbered},
      {{"E1M1", "E1M2"}, GameStyle::Unknown, MapScheme::Episodic},
      {{"PLAYPAL"}, GameStyle::Unknown, MapScheme::None},
      {{"MAP01", "E1M1"}, GameStyle::Doom2, MapScheme::Numbered},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WadBuilder builder("IWAD");
    for (const char* name : c.lumps) builder.lump(name, {1, 2});
    auto opened = openBytes(dir, builder.build());
    ASSERT_EQ(opened->wad->status, OpenStatus::Ok);
    EXPECT_EQ(opened->wad->style, c.style) << c.lumps.front();
    EXPECT_EQ(opened->wad->mapScheme, c.scheme) << c.lumps.front();
  }
}

class FindLump : public ::testing::Test {
 protected:
  void SetUp() override {
    WadBuilder builder;
    for (int i = 0; i < 20; ++i) builder.lump(i == 7 || i == 12 ? "TARGET" : "OTHER");
    builder.lump("LAST");
    opened = openBytes(dir, builder.build());
    // Twenty-one entries: TARGET at 7 and 12, LAST at 20.
  }
  // Comparing addresses rather than names shows which of the two TARGET entries was found.
  const LumpEntry* at(uint64_t index) { return &opened->wad->directory[index]; }
  // Members are destroyed in reverse order, so the open WAD goes before the folder that holds its
  // file.
  TempDir dir;
  std::unique_ptr<Opened> opened;
};

TEST_F(FindLump, RangeIncludesBothEnds) {
  const WadFile& wad = *opened->wad;
  EXPECT_EQ(findLump(std::nullopt, wad, std::nullopt, "TARGET"), at(7));
  EXPECT_EQ(findLump(8, wad, std::nullopt, "TARGET"), at(12));
  EXPECT_EQ(findLump(7, wad, 7, "TARGET"), at(7));
  // Entries 8 to 11 lie between the two TARGETs, so a search that overran either end would find
  // one.
  EXPECT_EQ(findLump(8, wad, 11, "TARGET"), nullptr);
  EXPECT_EQ(findLump(13, wad, 21, "LAST"), at(20));      // one past the end: to the end
  EXPECT_EQ(findLump(13, wad, 22, "LAST"), nullptr);     // further out: nothing at all
  // TARGET stands at 7, inside the range, yet an end of 22 voids the whole search instead of being
  // cut back to 21.
  EXPECT_EQ(findLump(0, wad, 22, "TARGET"), nullptr);
  EXPECT_EQ(findLump(21, wad, std::nullopt, "LAST"), nullptr);
  EXPECT_EQ(findLump(12, wad, 8, "TARGET"), nullptr);
  EXPECT_EQ(findLump(std::nullopt, wad, std::nullopt, "NONE"), nullptr);
}

TEST(ReadLump, KeptCopyServesLaterReadsWithoutTheFile) {
  TempDir dir;
  WadBuilder builder;
  builder.lump("SECTORS", {1, 2, 3}).lump("EMPTY");
  auto opened = openBytes(dir, builder.build());
  WadFile& wad = *opened->wad;
  std::vector<uint8_t> first;
  ASSERT_TRUE(readLump(&wad.directory[0], wad, true, &first));
  EXPECT_EQ(first, (std::vector<uint8_t>{1, 2, 3}));
  // Close the stream: only a kept copy can still answer.
  std::fclose(wad.stream);
  wad.stream = nullptr;
  // A status that a successful read would not set: if it is still there afterwards, the kept copy
  // answered without touching the stream or the status.
  wad.status = OpenStatus::SeekFailed;
  std::vector<uint8_t> second;
  ASSERT_TRUE(readLump(&wad.directory[0], wad, false, &second));
  EXPECT_EQ(second, first);
  EXPECT_EQ(wad.status, OpenStatus::SeekFailed);
  // Without a copy the missing stream shows in the status.
  ASSERT_TRUE(readLump(&wad.directory[1], wad, false, &second));
  // The read still returns true, so true means that the entry was accepted, not that its bytes
  // arrived. The three bytes left from the read before are cleared.
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(wad.status, OpenStatus::Missing);
}

TEST(ReadLump, RefusesEntriesOfAnotherWad) {
  TempDir dir;
  WadBuilder builder;
  builder.lump("DATA", {9});
  auto one = openBytes(dir, builder.build());
  auto other = openBytes(dir, builder.build());
  // Starts filled, so that the check below proves a refused read empties the output.
  std::vector<uint8_t> data{7};
  // Both entries have the same name, contents and index; only the directory they belong to sets
  // them apart.
  EXPECT_FALSE(readLump(&other->wad->directory[0], *one->wad, false, &data));
  EXPECT_TRUE(data.empty());
}

TEST(ReadLump, ReadsNoFurtherThanTheFileGoes) {
  TempDir dir;
  // Entries whose data runs past the end of the file, or cannot be reached.
  WadBuilder hostile;
  // The arguments are name, offset and claimed size. BEYOND starts at 1 GiB, which can be sought
  // but holds nothing, while FAR starts at 2 GiB, one past the largest signed 32-bit offset.
  hostile.rawEntry("PARTIAL", 10, 0xFFFFFFFF).rawEntry("BEYOND", 1u << 30, 100)
      .rawEntry("FAR", 0x80000000, 4);
  auto opened = openBytes(dir, hostile.build());
  WadFile& wad = *opened->wad;
  // A header and three directory entries, with no lump data: 60 bytes. PARTIAL, starting at 10,
  // can therefore yield 50.
  const uint64_t fileSize = 12 + 3 * 16;
  std::vector<uint8_t> data;
  readLump(&wad.directory[0], wad, false, &data);
  EXPECT_EQ(data.size(), fileSize - 10);
  EXPECT_EQ(wad.heldSize(wad.directory[0]), fileSize - 10);
  EXPECT_EQ(wad.status, OpenStatus::ReadFailed);
  readLump(&wad.directory[1], wad, false, &data);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(wad.heldSize(wad.directory[1]), 0u);
  readLump(&wad.directory[2], wad, false, &data);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(wad.status, OpenStatus::SeekFailed);
}

// readLumpShared must read what readLumpPart reads; the two take turns, so
// that a stream read after a positional one still starts at its own offset.
TEST(ReadLumpPart, ReadsTheBytesOfAWholeReadPieceByPieceThroughTheStreamOrAtOffsets) {
  TempDir dir;
  Bytes data;
  // The values run from 1 to 118 without repeating, so a piece read from a wrong offset cannot
  // match, and none equals the 0xEE filler used below.
  for (int i = 0; i < 40; ++i) data.push_back(static_cast<uint8_t>(i * 3 + 1));
  WadBuilder builder;
  builder.lump("DATA", data).lump("KEPT", Bytes(data.begin(), data.begin() + 10));
  builder.rawEntry("PARTIAL", 10, 0xFFFFFFFF).rawEntry("FAR", 0x80000000, 4);
  auto opened = openBytes(dir, builder.build());
  WadFile& wad = *opened->wad;
  std::vector<uint8_t> kept;
  readLump(&wad.directory[1], wad, true, &kept);
  std::vector<uint8_t> partial;
  // The whole read supplies the expected bytes for the PARTIAL case, whose claimed size goes far
  // past the file.
  readLump(&wad.directory[2], wad, false, &partial);
  // The case table slices from the third byte on, which needs a partial read at least that long.
  ASSERT_GT(partial.size(), 8u);

  struct Case {
    int entry;
    uint32_t start, size;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {0, 0, 40, data},
      {0, 5, 7, Bytes(data.begin() + 5, data.begin() + 12)},
      {0, 30, 100, Bytes(data.begin() + 30, data.end())},  // cut at the lump's end
      {0, 40, 4, {}},
      {1, 4, 20, Bytes(data.begin() + 4, data.begin() + 10)},  // from the kept copy
      {2, 3, 0xFFFFFF00, Bytes(partial.begin() + 3, partial.end())},  // cut at the file's end
      {3, 0, 4, {}},  // unreachable
  };
  for (bool shared : {false, true, false}) {
    for (const Case& c : cases) {
      // The buffer is sized by the expected result, not by the request. A request for 0xFFFFFF00
      // bytes must therefore be cut before anything is written.
      std::vector<uint8_t> out(c.expected.size() + 16, 0xEE);
      const LumpEntry* entry = &wad.directory[c.entry];
      const uint32_t got = shared ? readLumpShared(entry, wad, c.start, c.size, out.data())
                                  : readLumpPart(entry, wad, c.start, c.size, out.data());
      // Stops the test on a wrong count, since `got` is used as an index into the buffer next.
      ASSERT_EQ(got, c.expected.size()) << c.entry << " " << c.start << " " << shared;
      EXPECT_EQ(Bytes(out.begin(), out.begin() + got), c.expected) << c.entry << " " << c.start;
      // Nothing written beyond what it returns.
      EXPECT_EQ(out[got], 0xEE) << c.entry << " " << c.start;
    }
  }
  auto other = openBytes(dir, builder.build());
  uint8_t byte = 0;
  // Piecewise reads have no separate failure result: an entry of another WAD gives 0, just as a
  // start at the lump's end does.
  EXPECT_EQ(readLumpPart(&other->wad->directory[0], wad, 0, 1, &byte), 0u);
  EXPECT_EQ(readLumpShared(&other->wad->directory[0], wad, 0, 1, &byte), 0u);
}

}  // namespace
}  // namespace varnek
