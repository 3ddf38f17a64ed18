/*
 * Checks that both map formats decode to the expected vertices, line ends and sidedness. The
 * binary test builds VERTEXES and LINEDEFS byte by byte and runs the same three lines through the
 * DOOM and the Hexen layout, while the other parses a small TEXTMAP first. Neither needs a WAD, as
 * they call the decoders directly.
 */
#include "tree/level_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/wad_builder.h"

namespace varnek::tree {
namespace {

using testing::Bytes;
using testing::putU16;

// Points become 4-byte VERTEXES records; the casts keep the bit pattern, so -32 is stored as
// 0xFFE0 and must come back negative.
Bytes vertexes(const std::vector<std::pair<int16_t, int16_t>>& points) {
  Bytes bytes;
  for (auto [x, y] : points) {
    putU16(bytes, static_cast<uint16_t>(x));
    putU16(bytes, static_cast<uint16_t>(y));
  }
  return bytes;
}

// A DOOM or Hexen LINEDEFS record with every other field set, so that a
// misread offset shows.
void addLine(Bytes& bytes, uint16_t v1, uint16_t v2, uint16_t left, bool hexen) {
  putU16(bytes, v1);
  putU16(bytes, v2);
  putU16(bytes, 0x0004);  // flags
  // Six bytes here against four below give records of 16 and 14 bytes, with the right side at
  // offset 12 or 10.
  if (hexen) {
    for (int k = 0; k < 6; ++k) bytes.push_back(0xFF);  // special and arguments
  } else {
    putU16(bytes, 0xFFFF);  // special
    putU16(bytes, 0xFFFF);  // tag
  }
  putU16(bytes, 0);     // right side
  putU16(bytes, left);  // left side
}

TEST(LevelGeometry, BinaryLinesOfDoomAndHexenLevels) {
  const Bytes points = vertexes({{0, 0}, {64, -32}, {-5, 7}});
  for (bool hexen : {false, true}) {
    Bytes lines;
    addLine(lines, 0, 1, 0xFFFF, hexen);
    addLine(lines, 1, 2, 3, hexen);
    addLine(lines, 2, 3, 0xFFFF, hexen);  // vertex 3 is not there
    lines.push_back(0);                   // a partial record
    LevelGeometry geometry;
    // The decoder appends to the findings and does not clear them, so each layout starts with an
    // empty list for the count of one below.
    Findings findings;
    decodeBinaryGeometry(ByteSpan(points.data(), points.size()), ByteSpan(lines.data(), lines.size()), hexen,
                         &geometry, &findings);
    ASSERT_EQ(geometry.vertices.size(), 3u);
    EXPECT_EQ(geometry.vertices[1].x, fixedFromInt(64));
    EXPECT_EQ(geometry.vertices[1].y, fixedFromInt(-32));
    ASSERT_EQ(geometry.lines.size(), 2u) << hexen;
    EXPECT_EQ(geometry.lines[0].v2, 1u);
    EXPECT_FALSE(geometry.lines[0].twoSided);
    EXPECT_EQ(geometry.lines[1].v1, 1u);
    EXPECT_TRUE(geometry.lines[1].twoSided);
    ASSERT_EQ(findings.size(), 1u);
    // Only the line naming vertex 3 is counted; the stray byte after it makes no record and no
    // warning.
    EXPECT_EQ(findings[0].message, "LINEDEFS: 1 lines name a vertex past VERTEXES and are not drawn");
    // The vertices no line ends at: none of the three, and one more.
    EXPECT_EQ(verticesOffLines(geometry, 3), 0u);
    EXPECT_EQ(verticesOffLines(geometry, 4), 1u);
  }
}

TEST(LevelGeometry, TextMapLinesAndTheirSides) {
  const std::string text =
      "namespace = \"zdoom\";\n"
      "vertex { x = 0.5; y = -1.0; }\n"
      "vertex { x = 32; y = 16.25; }\n"
      "vertex { x = 0; y = 0; }\n"
      "linedef { v1 = 0; v2 = 1; sidefront = 0; }\n"
      "linedef { v2 = 2; v1 = 1; sidefront = 1; sideback = 0; }\n";
  TextMap map;
  std::string error;
  ASSERT_TRUE(parseTextMap(ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()), &map, &error))
      << error;
  LevelGeometry geometry;
  geometryFromTextMap(map, &geometry);
  ASSERT_EQ(geometry.vertices.size(), 3u);
  // Coordinates are 16.16 fixed point: 0.5 * 65536 is 0x8000, and the 0.25 of 16.25 is 0x4000.
  EXPECT_EQ(geometry.vertices[0].x, 0x8000);
  EXPECT_EQ(geometry.vertices[1].y, fixedFromInt(16) + 0x4000);
  ASSERT_EQ(geometry.lines.size(), 2u);
  EXPECT_FALSE(geometry.lines[0].twoSided);
  // Its sideback is 0, a real sidedef number, so a test for nonzero would wrongly call the line
  // one-sided.
  EXPECT_TRUE(geometry.lines[1].twoSided);
  // This linedef gives v2 before v1, so the ends must be told by key and not by order.
  EXPECT_EQ(geometry.lines[1].v1, 1u);
  EXPECT_EQ(geometry.lines[1].v2, 2u);
}

}  // namespace
}  // namespace varnek::tree
