/*
 * Checks the TEXTMAP parser against literal texts with exact results or messages, against the
 * decimals that fixedDecimal prints, and against a real level. That last test writes a binary
 * level as UDMF, has zdbsp build it, then reads the output back and compares every line's end
 * points with the binary ones. It needs a WAD file and the zdbsp program, and is skipped when
 * either is absent; the others need nothing outside the test.
 */
#include "tree/textmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/temp_dir.h"
#include "testing/udmf_writer.h"
#include "testing/wad_builder.h"
#include "tree/fixed_decimal.h"
#include "tree/level_index.h"
#include "tree/wad_set.h"
#ifndef _WIN32
#include "testing/run_process.h"
#endif

namespace varnek::tree {
namespace {

// The span does not own its bytes. A literal passed here becomes a temporary string that lives
// until the end of the full expression, which is long enough for a parseTextMap call in that same
// expression, as the map keeps no view of the text.
ByteSpan spanOf(const std::string& text) {
  return ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(TextMap, ConvertsDecimalsAsZdbspDoes) {
  // raw is compared only where ok is true; the 0 in the refused rows is a filler. Negative results
  // are given as bit patterns: -335.75 is -336 + 0.25, so the upper half is 0xFEB0 and the lower
  // half 0x4000.
  struct Case {
    const char* text;
    bool ok;
    Fixed raw;
  } cases[] = {
      {"1", true, 0x10000},
      {"-336", true, static_cast<Fixed>(0xFEB00000u)},
      {"416.5", true, 0x01A08000},
      {"-335.75", true, static_cast<Fixed>(0xFEB04000u)},
      {"+2.", true, 0x20000},
      {".25", true, 0x4000},
      {"1e2", true, 0x640000},
      {"0x10", true, 0x100000},
      {"010", true, 0xA0000},  // a decimal where a float is due (zdbsp reads it so)
      // zdbsp rounds to the nearest 1/65536, ties to even (seen in its output).
      {"64.00000762939453125", true, 0x400000},   // 64 + 0.5/65536
      {"64.00002288818359375", true, 0x400002},   // 64 + 1.5/65536
      {"64.00003814697265625", true, 0x400002},   // 64 + 2.5/65536
      {"64.0000106", true, 0x400001},             // 64 + 0.69/65536
      {"-0.00002288818359375", true, -2},
      {"32767", true, 0x7FFF0000},
      {"-32768", true, static_cast<Fixed>(0x80000000u)},
      {"32767.00001", false, 0},
      {"-32768.5", false, 0},
      {"1e400", false, 0},
      {"0x8000", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1.2.3", false, 0},
      {"--1", false, 0},
      {"1x", false, 0},
      {"nan", false, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no row expects, so a conversion that returned true without writing would
    // be noticed.
    Fixed raw = 12345;
    EXPECT_EQ(udmfFixed(c.text, &raw), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(raw, c.raw) << c.text;
    }
  }
}

TEST(TextMap, ReadsVerticesLinesAndSidesAndSkipsTheRest) {
  const std::string text = R"(// written by hand
namespace = "zdoom\"x";
thing { x = 1.0; y = 2.0; type = 1; skill1 = true; comment = "} /* not a comment";}
Vertex /* a comment { */ { Y = -2.5; x = 10; }
vertex{x=0x20;y=0;}
vertex
{
  x = 0.5;
  y = 0.25;
  x = 3;   // the later value counts
}
linedef { sideback = 1; v2 = 0; V1 = 2; blocking = true; sidefront = 0; }
sidedef { texturemiddle = "STARTAN3"; sector = 4; }
sidedef { }
sector { heightfloor = 0; }
lineDEF { v1 = 0; v2 = 1; arg0 = -7; }
unknownblock { a = 1; b = "x"; c = false; }
unknownkey = 5.5;
)";
  TextMap map;
  std::string error;
  ASSERT_TRUE(parseTextMap(spanOf(text), &map, &error)) << error;
  EXPECT_EQ(map.ns, "zdoom\"x");
  // The thing has x and y as well but adds no vertex, so only the three vertex blocks count.
  ASSERT_EQ(map.vertices.size(), 3u);
  EXPECT_EQ(map.vertices[0].x, fixedFromInt(10));
  // -2.5 * 65536 is -163840, or -0x28000. This block gives Y before x, so key order and case are
  // covered too.
  EXPECT_EQ(map.vertices[0].y, -0x28000);
  EXPECT_EQ(map.vertices[1].x, fixedFromInt(32));
  EXPECT_EQ(map.vertices[2].x, fixedFromInt(3));
  EXPECT_EQ(map.vertices[2].y, 0x4000);
  ASSERT_EQ(map.lines.size(), 2u);
  EXPECT_EQ(map.lines[0].v1, 2u);
  EXPECT_EQ(map.lines[0].v2, 0u);
  // 0 is a real side number; only -1 means none, as in the second line below.
  EXPECT_EQ(map.lines[0].sideFront, 0);
  EXPECT_EQ(map.lines[0].sideBack, 1);
  EXPECT_EQ(map.lines[1].v1, 0u);
  EXPECT_EQ(map.lines[1].v2, 1u);
  EXPECT_EQ(map.lines[1].sideFront, -1);
  EXPECT_EQ(map.lines[1].sideBack, -1);
  // The empty sidedef keeps its place as -1. The 4 is taken as written although the text has a
  // single sector block, since the parser does not compare the two.
  EXPECT_EQ(map.sideSectors, (std::vector<int64_t>{4, -1}));
  EXPECT_EQ(map.sectorCount, 1u);
}

TEST(TextMap, RefusesBrokenTextWithTheLineAndTheFault) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"vertex { x = 1; y = 2; }\n/* open", "TEXTMAP line 2: a /* comment is never closed"},
      {"namespace = \"doom;\n", "TEXTMAP line 1: a string has no closing quote"},
      {"vertex { x = 1 y = 2; }", "TEXTMAP line 1: expected ';' after the value of 'x'"},
      {"vertex { x = 1; y = 2;", "TEXTMAP line 1: a block is never closed"},
      {"vertex { sub { } }", "TEXTMAP line 1: a block inside a block"},
      {"}", "TEXTMAP line 1: '}' without a block"},
      {"vertex { x = ; }", "TEXTMAP line 1: expected a value for 'x'"},
      {"vertex { x }", "TEXTMAP line 1: expected '=' or '{' after 'x'"},
      {"= 1;", "TEXTMAP line 1: expected a key or a block name"},
      {"vertex { x = 1; y = @; }", "TEXTMAP line 1: unexpected character"},
      {"namespace = doom;", "TEXTMAP line 1: the namespace must be a string"},
      {"\n\nvertex { x = 1; }", "TEXTMAP line 3: vertex 0 has no y"},
      {"vertex { x = 40000; y = 0; }", "TEXTMAP line 1: 'x' must be a number in -32768..32767"},
      {"vertex { x = \"1\"; y = 0; }", "TEXTMAP line 1: 'x' must be a number in -32768..32767"},
      {"linedef { v1 = 0; }", "TEXTMAP line 1: linedef 0 has no v2"},
      {"linedef { v1 = 1.5; v2 = 0; }", "TEXTMAP line 1: 'v1' must be an integer"},
      {"linedef { v1 = -1; v2 = 0; }", "TEXTMAP line 1: linedef 0 names a negative or too large vertex"},
      {"vertex { x = 0; y = 0; } linedef { v1 = 0; v2 = 1; }",
       "TEXTMAP: linedef 0 names vertex 1, but there are 1 vertices"},
      {"linedef { v1 = 99999999999999999999; v2 = 0; }", "TEXTMAP line 1: 'v1' must be an integer"},
  };
  // Whole messages are compared, so a change of wording in textmap.cc needs the same change in the
  // rows. The row about vertex 1 carries no line number because that check runs after the last
  // token, on lines that do not store one.
  for (const Case& c : cases) {
    TextMap map;
    std::string error;
    EXPECT_FALSE(parseTextMap(spanOf(c.text), &map, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    // In the first row a vertex has already been added when the open comment fails, so this holds
    // only because parseTextMap clears the map after a failure.
    EXPECT_TRUE(map.vertices.empty() && map.lines.empty()) << c.text;
  }
}

TEST(TextMap, TakesDeepAndHostileTextInStride) {
  // Braces a million deep fail at the second; bytes of every value neither
  // crash nor hang the lexer.
  std::string deep = "a {" + std::string(1000000, '{');
  TextMap map;
  std::string error;
  // The a opens a block, and the next brace stands where a key or '}' is due, so the parse ends
  // there without reading the rest.
  EXPECT_FALSE(parseTextMap(spanOf(deep), &map, &error));
  std::string noise;
  for (int i = 0; i < 256; ++i) noise += static_cast<char>(i);
  EXPECT_FALSE(parseTextMap(spanOf(noise), &map, &error));
  // Empty text is valid: the first token is End, outside any block.
  EXPECT_TRUE(parseTextMap(spanOf(""), &map, &error));
  EXPECT_TRUE(map.vertices.empty());
}

TEST(TextMap, FixedDecimalsOfTheConverterReadBackExactly) {
  for (int32_t raw : {0, 1, -1, 0x8000, 0x4000, -0x4000, 0x7FFFFFFF, INT32_MIN, 0x01A08000, 12345}) {
    Fixed back = 0;
    const std::string text = fixedDecimal(raw);
    // 0x7FFFFFFF is 1/65536 short of 32768, hence above the limit of 32767. INT32_MIN is exactly
    // -32768 and must pass.
    if (raw > 0x7FFF0000) {
      EXPECT_FALSE(udmfFixed(text, &back)) << text;  // beyond zdbsp's 32767
      continue;
    }
    ASSERT_TRUE(udmfFixed(text, &back)) << text;
    // A multiple of 1/65536 has a finite decimal form and fits a double exactly, so reading it
    // back needs no rounding and must give the same bits.
    EXPECT_EQ(back, raw) << text;
  }
  EXPECT_EQ(fixedDecimal(static_cast<int32_t>(0xFEB04000u)), "-335.75");
  EXPECT_EQ(fixedDecimal(1), "0.0000152587890625");
}

#ifndef _WIN32
// A Freedoom level turned into UDMF, with and without a shift, and built by
// zdbsp: its ZNODES tree is of the family the vertices call for, and the
// TEXTMAP vertices read back as the binary ones plus the shift.
TEST(TextMap, ReadsWhatZdbspBuildsFromTheConverter) {
  const char* freedoom = std::getenv("FREEDOOM_DIR");
  const std::string wadPath =
      std::string(freedoom ? freedoom : "/usr/share/games/doom") + "/freedoom2.wad";
  // Skips instead of failing, so the suite can run on machines without the game data or the tool.
  if (!std::filesystem::exists(wadPath) || !std::filesystem::exists("/usr/bin/zdbsp")) {
    GTEST_SKIP() << "needs freedoom2.wad and zdbsp";
  }
  testing::BinaryLevel binary;
  std::string error;
  ASSERT_TRUE(testing::readBinaryLevel(wadPath, "MAP01", &binary, &error)) << error;
  // The shifts are 16.16 values: 0x8000 is half a unit and 0x4000 a quarter, positions that the
  // whole-number vertices of a binary level cannot hold. The unshifted row expects XGLN, the
  // shifted one XGL3.
  struct Case {
    int32_t shiftX, shiftY;
    const char* marker;
    const char* signature;
  } cases[] = {{0, 0, "MAP01", "XGLN"}, {0x8000, 0x4000, "FRACMAP1", "XGL3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    testing::TempDir dir;
    testing::UdmfOptions options;
    options.marker = c.marker;
    options.shiftX = c.shiftX;
    options.shiftY = c.shiftY;
    testing::WadBuilder wad;
    ASSERT_TRUE(testing::addUdmfLevel(wad, binary, options, &error)) << error;
    const std::string in = dir.write("in.wad", wad);
    const std::string out = dir.file("out.wad");
    const testing::ProcessResult run = testing::runProcess({"/usr/bin/zdbsp", "-o", out, in});
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;

    WadSet set;
    ASSERT_TRUE(openWadSet(out, PathSyntax::Posix, &set, &error)) << error;
    Findings findings;
    const LevelList levels = indexLevels(set, &findings);
    // An ASSERT, because levels[0] is read from here on.
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].name, c.marker);
    ASSERT_TRUE(levels[0].udmf);
    LevelData data;
    ASSERT_TRUE(readLevelData(levels[0], &data, &findings));
    EXPECT_TRUE(findings.empty());
    // Makes sure the four signature bytes exist before they are copied.
    ASSERT_GE(data.znodes.bytes.size(), 4u);
    EXPECT_EQ(std::string(data.znodes.bytes.begin(), data.znodes.bytes.begin() + 4), c.signature);
    // A binary linedef is 14 bytes long, so the size divided by 14 is the number of lines.
    EXPECT_EQ(data.lineCount, binary.lineDefs.size() / 14);
    // zdbsp writes the TEXTMAP anew, vertices renumbered: each line must
    // still run between the binary line's ends, shifted.
    std::vector<uint8_t> textBytes;
    const LumpRef& textMap = levels[0].lump(LumpRole::TextMap);
    ASSERT_TRUE(readLump(textMap.entry, *textMap.wad, false, &textBytes));
    TextMap map;
    ASSERT_TRUE(parseTextMap(ByteSpan(textBytes.data(), textBytes.size()), &map, &error)) << error;
    EXPECT_EQ(map.ns, "doom");
    EXPECT_EQ(map.vertices.size(), data.ownVertices.size());
    // Must hold before the loop below, which uses one index for both lists.
    ASSERT_EQ(map.lines.size(), binary.lineDefs.size() / 14);
    // lineAt is the byte offset of a linedef; end is 0 for its start vertex and 2 for its end
    // vertex. The number read there picks a 4-byte vertex record, x before y. The cast to int16_t
    // restores the sign: 0xFEB0 is -336, not 65200. The shift is added after fixedFromInt because
    // it is already 16.16.
    auto binaryVertex = [&](size_t lineAt, size_t end) {
      const size_t v = readU16(binary.lineDefs.data() + lineAt + end);
      return TreeVertex{
          fixedFromInt(static_cast<int16_t>(readU16(binary.vertexes.data() + 4 * v))) + c.shiftX,
          fixedFromInt(static_cast<int16_t>(readU16(binary.vertexes.data() + 4 * v + 2))) + c.shiftY};
    };
    // Relies on zdbsp keeping the order of the lines, but not the vertex numbers, so coordinates
    // are compared. v1 and v2 need no bounds check, as parseTextMap refuses a number that has no
    // vertex.
    for (size_t i = 0; i < map.lines.size(); ++i) {
      const TreeVertex start = binaryVertex(14 * i, 0), end = binaryVertex(14 * i, 2);
      ASSERT_EQ(map.vertices[map.lines[i].v1].x, start.x) << i;
      ASSERT_EQ(map.vertices[map.lines[i].v1].y, start.y) << i;
      ASSERT_EQ(map.vertices[map.lines[i].v2].x, end.x) << i;
      ASSERT_EQ(map.vertices[map.lines[i].v2].y, end.y) << i;
    }
  }
}
#endif

}  // namespace
}  // namespace varnek::tree
