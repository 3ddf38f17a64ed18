// varnek's loading of a level (tree/classic_level.h) as its texts tell it:
// the layout guessed ("Argh!!!"), the slots and records, and validity.
#include "render/classic_validation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/capture.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "tree/classic_level.h"

namespace varnek {
namespace {

using testing::Bytes;
using testing::CapturedOutput;
using testing::TempDir;
using testing::WadBuilder;

// A level with the file it was read from and the output of loading it. Members are destroyed in
// reverse order, so the level goes before the WadFile it was given a pointer to.
struct Loaded {
  CapturedOutput captured;
  std::unique_ptr<WadFile> wad;
  std::unique_ptr<Level> level;
};

// Writes the built file to disk, opens it, reads the named level and prints the load messages into
// captured. A failed open is only recorded as a test failure, and loading goes on. The directory
// and the counter are static, so a test that loads several files gets a new name for each one.
std::unique_ptr<Loaded> load(const WadBuilder& builder, const char* name = "MAP01") {
  static int files = 0;
  static TempDir dir;
  auto loaded = std::make_unique<Loaded>();
  loaded->wad = std::make_unique<WadFile>(dir.write("l" + std::to_string(files++) + ".wad", builder));
  EXPECT_EQ(loaded->wad->status, OpenStatus::Ok);
  loaded->level = std::make_unique<Level>(loaded->wad.get(), name);
  renderClassicLoad(*loaded->level, loaded->captured.output);
  // Has to come before a test reads captured.err.
  loaded->captured.sync();
  return loaded;
}

// The right sidedef goes in slot 0 and the left in slot 1; callers pass 0xFFFF for a side that is
// absent. The other fields keep the defaults of LineDef.
LineDef line(uint16_t start, uint16_t end, uint16_t right, uint16_t left) {
  LineDef result;
  result.start = start;
  result.end = end;
  result.sideDef[0] = right;
  result.sideDef[1] = left;
  return result;
}

// A null file is allowed: the level comes out empty and in DOOM layout, and validation then fails
// on NODES.
TEST(Level, WithoutWadEverySlotIsEmpty) {
  CapturedOutput captured;
  Level level(nullptr, "MAP01");
  for (const LumpSlot& slot : level.slots) EXPECT_EQ(slot.count, 0u);
  EXPECT_TRUE(level.lineDefs.empty());
  EXPECT_FALSE(level.hexenFormat);
  EXPECT_FALSE(classicValid(level, captured.output));
  EXPECT_EQ(captured.sync().err, "NODES structure is invalid\n");
}

// The name fills a field of eight bytes, padded with zeros and with no terminator when it is full.
// The strings are therefore built with an explicit length, which also keeps the three zeros after
// MAP01 in the comparison.
TEST(Level, NameIsUpperCasedAndCutAtEight) {
  CapturedOutput captured;
  Level lower(nullptr, "map01");
  EXPECT_EQ(std::string(lower.name, 8), std::string("MAP01\0\0\0", 8));
  Level longer(nullptr, "abcdefghij");
  EXPECT_EQ(std::string(longer.name, 8), "ABCDEFGH");
}

// 60 bytes of NODES hold two records of 28 and four bytes over. The second MAP01 has five nodes,
// so a count of 2 also shows that the first marker was taken.
TEST(Level, LoadsTheFirstMarkerAndCountsWholeRecords) {
  WadBuilder builder;
  builder.lump("MAP01").lump("NODES", Bytes(60, 0)).lump("THINGS", Bytes(100, 0));
  // Puts the second marker eleven entries after the first, so that its NODES is not taken for a
  // lump of the first.
  for (int i = 0; i < 8; ++i) builder.lump("FILLER");
  builder.lump("MAP01").lump("NODES", Bytes(28 * 5, 0));
  auto loaded = load(builder, "map01");
  EXPECT_EQ(loaded->level->slot(LumpRole::Nodes).count, 2u);
  // The size keeps the four bytes that the count leaves out.
  EXPECT_EQ(loaded->level->slot(LumpRole::Nodes).byteSize, 60u);
  EXPECT_EQ(loaded->level->nodes.size(), 2u);
  EXPECT_EQ(loaded->level->slot(LumpRole::Things).count, 10u);
}

// 100 bytes of THINGS are whole records in both layouts, ten of 10 bytes or five of 20, so the
// count tells which layout was used.
TEST(Level, BehaviorDecidesWhenItIsInRange) {
  WadBuilder near;
  near.lump("MAP01").lump("THINGS", Bytes(100, 0)).lump("BEHAVIOR");
  auto hexen = load(near);
  EXPECT_TRUE(hexen->level->hexenFormat);
  EXPECT_EQ(hexen->level->slot(LumpRole::Things).count, 5u);

  WadBuilder far;
  far.lump("MAP01").lump("THINGS", Bytes(100, 0));
  for (int i = 0; i < 10; ++i) far.lump("FILLER");
  far.lump("BEHAVIOR");  // twelve entries after the marker
  auto doom = load(far);
  EXPECT_FALSE(doom->level->hexenFormat);
  EXPECT_FALSE(doom->level->slot(LumpRole::Behavior).found);
}

TEST(Level, FormatFromSizesOrTrial) {
  // Four vertices, two sidedefs on sector 0.  Lines built so that only one
  // layout reads sensible sidedef numbers.
  const std::vector<LineDef> lines = {line(0, 1, 0, 0xFFFF), line(1, 2, 1, 0xFFFF)};
  Bytes doomLines = testing::encodeDoomLines(lines);
  Bytes hexenLines = testing::encodeHexenLines(lines);
  struct Case {
    const char* what;
    uint32_t things;
    Bytes lines;
    bool hexen;
    bool argh;
  };
  // 16 DOOM lines of 14 bytes and 14 Hexen lines of 16 bytes both take 224 bytes, so the size
  // cannot decide and the sidedef numbers must. Read as Hexen, the first DOOM line would take its
  // right sidedef from offset 12, where its left one, 0xFFFF, lies; there are only two sidedefs.
  Bytes doom224 = testing::encodeDoomLines(std::vector<LineDef>(16, line(0, 1, 0, 0xFFFF)));
  Bytes hexen224 = testing::encodeHexenLines(std::vector<LineDef>(14, line(0, 1, 0, 0xFFFF)));
  // 140 bytes are ten DOOM lines but no whole number of Hexen lines, and 160 bytes are ten Hexen
  // lines but no whole number of DOOM lines. 15 bytes of THINGS fit neither 10 nor 20. Only the
  // last two rows print the message, and both end in DOOM layout.
  const Case cases[] = {
      {"DOOM by the sizes", 100, Bytes(140, 0), false, false},
      {"Hexen by the sizes", 200, Bytes(160, 0), true, false},
      {"both fit, DOOM lines", 200, doom224, false, false},
      {"both fit, Hexen lines", 200, hexen224, true, false},
      {"neither fits, trial", 15, {}, false, true},
      {"no things, no lines", 0, {}, false, true},
  };
  for (const Case& c : cases) {
    WadBuilder builder;
    // The marker is the first of six entries, so the range of a small directory reaches the five
    // lumps after it.
    builder.lump("MAP01")
        .lump("THINGS", Bytes(c.things, 0))
        .lump("LINEDEFS", c.lines)
        .lump("SIDEDEFS", testing::encodeSideDefs({SideDef{0}, SideDef{0}}))
        .lump("VERTEXES", Bytes(16, 0))
        .lump("SECTORS", testing::encodeSectors(1));
    auto loaded = load(builder);
    EXPECT_EQ(loaded->level->hexenFormat, c.hexen) << c.what;
    EXPECT_EQ(loaded->captured.err, c.argh ? "Argh!!!\n" : "") << c.what;
    EXPECT_EQ(loaded->level->slot(LumpRole::LineDefs).elementSize, c.hexen ? 16u : 14u) << c.what;
    EXPECT_EQ(loaded->level->lineDefs.size(), c.lines.size() / (c.hexen ? 16 : 14)) << c.what;
  }
}

TEST(Level, RangeIsSizedFromTheWholeDirectory) {
  // Twelve or more entries and a marker followed by fewer than ten: the
  // range ends past the directory and nothing is found, not even the marker.
  WadBuilder cut;
  // Fourteen entries with the marker at index 5 leave eight after it, two too few.
  for (int i = 0; i < 5; ++i) cut.lump("FILLER");
  cut.lump("MAP01").lump("THINGS", Bytes(10, 0)).lump("NODES", Bytes(56, 0));
  for (int i = 0; i < 6; ++i) cut.lump("FILLER");
  auto nothing = load(cut);
  EXPECT_FALSE(nothing->level->slot(LumpRole::Marker).found);
  EXPECT_EQ(nothing->level->slot(LumpRole::Nodes).count, 0u);
  // With no lump found, things and lines are both empty, which leads to the trial as in the last
  // case of the test above.
  EXPECT_EQ(nothing->captured.err, "Argh!!!\n");

  // Exactly ten entries after the marker: the range ends one past the end.
  WadBuilder exact;
  // Twelve entries in all: NODES and nine fillers make the ten after the marker.
  exact.lump("FILLER").lump("MAP01").lump("NODES", Bytes(56, 0));
  for (int i = 0; i < 9; ++i) exact.lump("FILLER");
  EXPECT_EQ(load(exact)->level->slot(LumpRole::Nodes).count, 2u);

  // At most eleven entries: the range spans lumpCount - 1 entries after the
  // marker, so lumps are found only when it is the first or second entry.
  for (int before : {1, 2}) {
    WadBuilder small;
    for (int i = 0; i < before; ++i) small.lump("FILLER");
    small.lump("MAP01").lump("THINGS", Bytes(10, 0));
    for (int i = 0; i < 5; ++i) small.lump("FILLER");
    small.lump("NODES", Bytes(56, 0));
    auto loaded = load(small);
    EXPECT_EQ(loaded->level->slot(LumpRole::Things).found, before == 1) << before;
    EXPECT_EQ(loaded->level->slot(LumpRole::Nodes).count, before == 1 ? 2u : 0u) << before;
  }
}

TEST(Level, CountsComeFromTheBytesTheFileHolds) {
  // A NODES entry claiming a huge size, its data running to the end of the file.
  WadBuilder hostile;
  // The file is a 12-byte header and two directory entries of 16 bytes, 44 bytes in all. From
  // offset 12 there are 32 bytes left, the directory itself, which give one node of 28 bytes. A
  // 32-bit sum of offset and size would wrap to 11, so the limit must come from the bytes that
  // remain.
  hostile.lump("MAP01").rawEntry("NODES", 12 + 0, 0xFFFFFFFF);
  auto loaded = load(hostile);
  const uint32_t fileSize = 12 + 2 * 16;
  EXPECT_EQ(loaded->level->slot(LumpRole::Nodes).byteSize, fileSize - 12);
  EXPECT_EQ(loaded->level->nodes.size(), (fileSize - 12) / 28);
}

// Records compared byte for byte: the record types have no padding.
template <typename Record>
bool sameRecords(const std::vector<Record>& a, const std::vector<Record>& b) {
  // The sizes are compared first, so memcmp stays inside both vectors. Empty vectors skip it,
  // because their data() may be null and memcmp needs valid pointers even for a length of 0.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Record)) == 0);
}

// Levels read into shared storage must equal levels read into new memory, whatever the storage
// held before.
TEST(Level, StorageHandedOnHoldsNothingOfTheLevelBefore) {
  using testing::leaf;
  using testing::makeNode;
  // Each node after the first has the one before it as a child, so the root is the last. Three
  // nodes here and two in the small level make the second load write over only part of the old
  // records.
  testing::TestLevel big = testing::TestLevel::withNodes(
      {makeNode(0, 0, 0, 64, leaf(0), leaf(1)), makeNode(0, 0, 64, 0, leaf(2), 0),
       makeNode(8, 8, 0, 32, 1, leaf(3))});
  testing::TestLevel small =
      testing::TestLevel::withNodes({makeNode(4, 4, 1, 1, leaf(0), leaf(1)),
                                     makeNode(0, 0, 0, 64, leaf(2), 0)});
  WadBuilder builder;
  big.addTo(builder, "MAP01");
  // No SEGS and no SIDEDEFS: nothing may be left in their records.
  builder.lump("MAP02").lump("THINGS", small.things).lump("LINEDEFS", small.lineDefs);
  builder.lump("VERTEXES", small.vertexes).lump("SSECTORS", small.subSectors);
  builder.lump("NODES", small.nodes).lump("SECTORS", small.sectors);
  // Brings the entries after MAP02 to ten, the fewest that keep its range inside the directory.
  for (int i = 0; i < 4; ++i) builder.lump("FILLER");
  // Both are read without storage and serve as the reference.
  auto fresh1 = load(builder, "MAP01");
  auto fresh2 = load(builder, "MAP02");
  // Without these differences in size, old records could not show up and the loop below would
  // prove nothing.
  ASSERT_GT(fresh1->level->nodes.size(), fresh2->level->nodes.size());
  ASSERT_FALSE(fresh1->level->segs.empty());
  ASSERT_FALSE(fresh1->level->sideDefs.empty());
  ASSERT_TRUE(fresh2->level->segs.empty());

  CapturedOutput captured;
  LevelStorage storage;
  // The large level fills the storage, the small one reuses it, and the large one then has to grow
  // back over what the small one left.
  for (const char* name : {"MAP01", "MAP02", "MAP01"}) {
    // The fifth character, the map's digit, picks the reference.
    const Level& fresh = *(name[4] == '1' ? fresh1 : fresh2)->level;
    // The level takes over the vectors in storage, which is why storage.nodes is empty while the
    // level lives, and gives them back when it is destroyed at the end of the pass. The storage
    // must outlive the level. The file of fresh1 holds both maps, so it serves for each name.
    Level level(fresh1->wad.get(), name, &storage);
    EXPECT_TRUE(sameRecords(level.lineDefs, fresh.lineDefs)) << name;
    EXPECT_TRUE(sameRecords(level.sideDefs, fresh.sideDefs)) << name;
    EXPECT_TRUE(sameRecords(level.segs, fresh.segs)) << name;
    EXPECT_TRUE(sameRecords(level.subSectors, fresh.subSectors)) << name;
    EXPECT_TRUE(sameRecords(level.nodes, fresh.nodes)) << name;
    EXPECT_TRUE(storage.nodes.empty());
  }
  // Given back with the memory kept.
  EXPECT_GE(storage.nodes.capacity(), fresh1->level->nodes.size());
  EXPECT_GE(storage.segs.capacity(), fresh1->level->segs.size());
}

// A level from the bytes of its lumps decodes as the same level read from
// a file, records and sizes, part records included.
TEST(Level, FromLumpsAsFromTheFile) {
  using testing::leaf;
  using testing::makeNode;
  testing::TestLevel source = testing::TestLevel::withNodes(
      {makeNode(0, 0, 0, 64, leaf(0), leaf(1)), makeNode(-3, 7, 64, -5, leaf(2), 0)});
  // 57 bytes of NODES: the count must stay 2 while the size includes the extra byte.
  source.nodes.push_back(0xAB);  // a part record
  source.segs.push_back(0x01);
  WadBuilder builder;
  source.addTo(builder, "MAP01");
  auto fromFile = load(builder);

  LevelLumps lumps;
  // The marker has no bytes but is still set, so that its slot can be found as it is in the file.
  const Bytes marker;
  const std::pair<LumpRole, const Bytes*> held[] = {
      {LumpRole::Marker, &marker},          {LumpRole::Things, &source.things},
      {LumpRole::LineDefs, &source.lineDefs}, {LumpRole::SideDefs, &source.sideDefs},
      {LumpRole::Vertexes, &source.vertexes}, {LumpRole::Sectors, &source.sectors},
      {LumpRole::Segs, &source.segs},         {LumpRole::SSectors, &source.subSectors},
      {LumpRole::Nodes, &source.nodes},       {LumpRole::Reject, &source.reject},
      {LumpRole::BlockMap, &source.blockMap}};
  // The spans point into the vectors of source, which stay unchanged while the level is built and
  // compared.
  for (const auto& [role, bytes] : held) lumps.set(role, ByteSpan(bytes->data(), bytes->size()));
  CapturedOutput captured;
  Level level(lumps, "map01");
  const Level& file = *fromFile->level;
  for (size_t i = 0; i < kClassicRoleCount; ++i) {
    EXPECT_EQ(level.slots[i].found, file.slots[i].found) << i;
    EXPECT_EQ(level.slots[i].byteSize, file.slots[i].byteSize) << i;
    EXPECT_EQ(level.slots[i].count, file.slots[i].count) << i;
  }
  EXPECT_EQ(level.slot(LumpRole::Nodes).count, 2u);
  EXPECT_TRUE(sameRecords(level.lineDefs, file.lineDefs));
  EXPECT_TRUE(sameRecords(level.sideDefs, file.sideDefs));
  EXPECT_TRUE(sameRecords(level.segs, file.segs));
  EXPECT_TRUE(sameRecords(level.subSectors, file.subSectors));
  EXPECT_TRUE(sameRecords(level.nodes, file.nodes));
  // Coordinates are signed 16-bit values: -3 is stored as 0xFFFD and would read as 65533 without
  // the sign.
  EXPECT_EQ(level.nodes[1].x, -3);
  EXPECT_EQ(level.nodes[1].dy, -5);
  // The part records at the end do not make the level invalid.
  EXPECT_TRUE(classicValid(level, captured.output));
}

// Every field of every line from its place in the record, in both
// layouts, over memory that held other lines; a part record at the end is
// not decoded and nothing past the whole records is written.
TEST(DecodeLineDefRecords, EveryFieldFromItsPlace) {
  // Puts the low byte first, so the expected values do not depend on the byte order of the
  // machine.
  auto u16 = [](const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); };
  for (bool hexen : {false, true}) {
    const size_t size = hexen ? 16 : 14;
    Bytes bytes(5 * size + 3);
    // 13 is odd, so the values repeat only after 256 bytes, and the buffer has at most 83. Its
    // bytes therefore all differ, and a field read from a wrong offset cannot match by chance.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 7);
    LineDef stale;
    // The fill makes a field that the decoder leaves unwritten show up as 0xCC bytes. The cast
    // tells the compiler that writing raw bytes over the record is intended.
    std::memset(static_cast<void*>(&stale), 0xCC, sizeof stale);
    // Five lines for the whole records and a sixth that must stay as it is. The decoder gets only
    // a pointer, so the caller has to provide the room.
    std::vector<LineDef> lines(6, stale);
    decodeLineDefRecords(ByteSpan(bytes.data(), bytes.size()), hexen, lines.data());
    for (size_t i = 0; i < 5; ++i) {
      const uint8_t* r = bytes.data() + i * size;
      const LineDef& line = lines[i];
      EXPECT_EQ(line.start, u16(r)) << hexen << i;
      EXPECT_EQ(line.end, u16(r + 2)) << hexen << i;
      EXPECT_EQ(line.flags, u16(r + 4)) << hexen << i;
      // Type and tag exist only in the DOOM layout, and special and args only in the Hexen one.
      // The fields that a layout lacks must be set to 0, not left as they were.
      EXPECT_EQ(line.type, hexen ? 0 : u16(r + 6)) << hexen << i;
      EXPECT_EQ(line.tag, hexen ? 0 : u16(r + 8)) << hexen << i;
      EXPECT_EQ(line.sideDef[0], u16(r + (hexen ? 12 : 10))) << hexen << i;
      EXPECT_EQ(line.sideDef[1], u16(r + (hexen ? 14 : 12))) << hexen << i;
      EXPECT_EQ(line.special, hexen ? r[6] : 0) << hexen << i;
      for (int a = 0; a < 5; ++a) EXPECT_EQ(line.args[a], hexen ? r[7 + a] : 0) << hexen << i << a;
    }
    EXPECT_EQ(std::memcmp(&lines[5], &stale, sizeof stale), 0) << hexen;
  }
}

// The same 30 bytes are read first as Hexen, one line with 14 bytes over, and then as DOOM, two
// lines with two bytes over. BEHAVIOR settles the first layout, since 30 is a multiple of neither
// record size.
TEST(ConvertLineDefs, ReadsEachLayout) {
  WadBuilder builder;
  Bytes bytes(30, 0);
  // A Hexen line: special 80, arguments 1..5, sidedefs 7 and 8.
  bytes[6] = 80;
  for (int a = 0; a < 5; ++a) bytes[7 + a] = static_cast<uint8_t>(a + 1);
  bytes[12] = 7;
  bytes[14] = 8;
  builder.lump("MAP01").lump("LINEDEFS", bytes).lump("BEHAVIOR");
  auto loaded = load(builder);
  Level& level = *loaded->level;
  ASSERT_TRUE(level.hexenFormat);
  ASSERT_EQ(level.lineDefs.size(), 1u);
  EXPECT_EQ(level.lineDefs[0].special, 80);
  EXPECT_EQ(level.lineDefs[0].args[4], 5);
  EXPECT_EQ(level.lineDefs[0].type, 0);
  EXPECT_EQ(level.lineDefs[0].sideDef[0], 7);
  EXPECT_EQ(level.lineDefs[0].sideDef[1], 8);

  // Decodes the lump's bytes again instead of translating the Hexen fields, and updates the slot's
  // count and record size along with the lines.
  level.convertLineDefs(false);
  ASSERT_EQ(level.lineDefs.size(), 2u);
  EXPECT_EQ(level.slot(LumpRole::LineDefs).count, 2u);
  EXPECT_EQ(level.slot(LumpRole::LineDefs).elementSize, 14u);
  // The Hexen special and first argument, bytes 6 and 7, now form the type: 80 + 256 = 336.
  // Arguments 2 and 3 become the tag, 4 and 5 the right sidedef, and the old right sidedef at byte
  // 12 is now the left.
  EXPECT_EQ(level.lineDefs[0].type, 80 | (1 << 8));
  EXPECT_EQ(level.lineDefs[0].tag, 2 | (3 << 8));
  EXPECT_EQ(level.lineDefs[0].sideDef[0], 4 | (5 << 8));
  EXPECT_EQ(level.lineDefs[0].sideDef[1], 7);
  // The special from the Hexen reading must not survive the conversion.
  EXPECT_EQ(level.lineDefs[0].special, 0);
}

}  // namespace
}  // namespace varnek
