/*
 * Checks the layout rule twice: on hand-made facts, and on a level indexed from a WAD written to a
 * temporary directory. Both build their LINEDEFS with the same helper, whose lines refer only to
 * low vertex and sidedef numbers. Read at the wrong stride, the 0xFFFF of an empty left side lands
 * in a vertex field, and that makes the wrong layout fail its trial.
 */
#include "tree/line_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "tree/wad_set.h"

namespace varnek::tree {
namespace {

using testing::Bytes;

void put16(Bytes* bytes, size_t at, uint16_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value);
  (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}

// `count` lines of one layout, line k from vertex k to k + 1 with sidedef k
// on its right and none on its left.
Bytes lines(bool hexen, uint16_t count) {
  const size_t size = hexen ? 16 : 14, rightAt = hexen ? 12 : 10;
  Bytes bytes(size * count, 0);
  for (uint16_t k = 0; k < count; ++k) {
    put16(&bytes, size * k, k);
    // The last line ends at vertex `count`, so the lines need one vertex more than their number: 7
    // lines, 8 vertices.
    put16(&bytes, size * k + 2, static_cast<uint16_t>(k + 1));
    put16(&bytes, size * k + rightAt, k);
    put16(&bytes, size * k + rightAt + 2, 0xFFFF);
  }
  return bytes;
}

// With a sector count of 0 even this sector is out of range, which is how the last case makes both
// trials fail.
uint32_t sectorZero(const void*, uint32_t) { return 0; }

struct Case {
  const char* name;
  bool behavior;
  uint64_t thingBytes;
  Bytes lineDefs;
  uint32_t vertices, sides, sectors;
  bool hexen, unsure;
};

TEST(LineLayout, BehaviorThenSizesThenATrialOfTheReferences) {
  // 8 DOOM lines and 7 Hexen lines take the same 112 bytes; THINGS empty
  // fits both, so the sizes cannot tell them apart.
  const Case cases[] = {
      {"BEHAVIOR decides", true, 10, lines(false, 3), 4, 3, 1, true, false},
      {"DOOM sizes", false, 30, lines(false, 3), 4, 3, 1, false, false},
      {"Hexen sizes without BEHAVIOR", false, 40, lines(true, 3), 4, 3, 1, true, false},
      {"neither fits: the trial", false, 7, lines(true, 7), 8, 7, 1, true, false},
      {"both fit, Hexen lines", false, 0, lines(true, 7), 8, 7, 1, true, false},
      {"both fit, DOOM lines", false, 0, lines(false, 8), 9, 8, 1, false, false},
      {"both fit and both hold", false, 0, Bytes(112, 0), 1, 1, 1, false, true},
      {"both fit and neither holds", false, 0, Bytes(112, 0xEE), 1, 1, 1, false, true},
      {"the sidedefs' sector past SECTORS", false, 0, lines(true, 7), 8, 7, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineLayoutFacts facts;
    facts.behavior = c.behavior;
    facts.thingBytes = c.thingBytes;
    facts.lineDefs = ByteSpan(c.lineDefs);
    facts.vertexCount = c.vertices;
    facts.sideDefCount = c.sides;
    facts.sectorCount = c.sectors;
    facts.sectorOfSide = sectorZero;
    const LineLayout layout = decideLineLayout(facts);
    EXPECT_EQ(layout.hexen, c.hexen);
    EXPECT_EQ(layout.unsure, c.unsure);
  }
}

TEST(LineLayout, AnIndexedLevelWithoutBehaviorTakesItsLinesSizes) {
  testing::TempDir dir;
  // Seven sidedefs, eight vertices and one sector are just what the seven lines refer to.
  Bytes sides(30 * 7, 0), vertexes(4 * 8, 0), sectors(26, 0);
  testing::WadBuilder wad;
  wad.lump("MAP01").lump("THINGS").lump("LINEDEFS", lines(true, 7)).lump("SIDEDEFS", sides);
  wad.lump("VERTEXES", vertexes).lump("SEGS").lump("SSECTORS").lump("NODES").lump("SECTORS", sectors);
  WadSet set;
  std::string error;
  ASSERT_TRUE(openWadSet(dir.write("a.wad", wad), PathSyntax::Posix, &set, &error)) << error;
  Findings warnings;
  const LevelList levels = indexLevels(set, &warnings);
  const LevelRef* level = findLevel(levels, "MAP01");
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(levelLinesAreHexen(*level));
  LevelData data;
  Findings findings;
  ASSERT_TRUE(readLevelData(*level, &data, &findings));
  // DOOM's stride would make 8 lines of the same 112 bytes, so the count shows which layout the
  // reader took.
  EXPECT_EQ(data.lineCount, 7u);
}

}  // namespace
}  // namespace varnek::tree
