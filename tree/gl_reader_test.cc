/*
 * Checks readGlTree from four directions: trees encoded to lumps and decoded again, hand-written
 * bytes with known field values, sound lumps damaged in one place, and the output of glbsp and
 * zdbsp run on a real map. The encoded and the real-file tests share expectSameTree for the
 * comparison, while sampleTree supplies the small tree that the round trips and the damage cases
 * start from. Parameter tables drive the per-version tests, and some tests pick table entries by
 * position, so the order of those tables matters. The real-file tests share one extracted input
 * map and skip or fail together when it could not be made.
 */
#include "tree/gl_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "testing/gl_encoders.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "wad/wad_file.h"

#ifndef _WIN32
#include "testing/run_process.h"
#endif

namespace varnek::tree {
namespace {

using testing::Bytes;
using testing::GlEncoding;
using testing::GlLumps;
using testing::GlVersion;

// Compares the decoded contents field by field but leaves out format and lumpBytes, so a caller
// that cares about those checks them itself. Each size is asserted before the loop that indexes
// both vectors, which keeps a short result from being read past its end. A failed ASSERT leaves
// only this helper; the calling test goes on.
void expectSameTree(const Tree& expected, const Tree& actual) {
  EXPECT_EQ(expected.ownVertexCount, actual.ownVertexCount);
  ASSERT_EQ(expected.vertices.size(), actual.vertices.size());
  for (size_t i = 0; i < expected.vertices.size(); ++i) {
    EXPECT_EQ(expected.vertices[i].x, actual.vertices[i].x) << "vertex " << i;
    EXPECT_EQ(expected.vertices[i].y, actual.vertices[i].y) << "vertex " << i;
  }
  ASSERT_EQ(expected.segs.size(), actual.segs.size());
  for (size_t i = 0; i < expected.segs.size(); ++i) {
    const TreeSeg& a = expected.segs[i];
    const TreeSeg& b = actual.segs[i];
    EXPECT_EQ(a.v1, b.v1) << "seg " << i;
    EXPECT_EQ(a.v2, b.v2) << "seg " << i;
    EXPECT_EQ(a.lineDef, b.lineDef) << "seg " << i;
    EXPECT_EQ(a.side, b.side) << "seg " << i;
    EXPECT_EQ(a.partner, b.partner) << "seg " << i;
  }
  ASSERT_EQ(expected.subsectors.size(), actual.subsectors.size());
  for (size_t i = 0; i < expected.subsectors.size(); ++i) {
    EXPECT_EQ(expected.subsectors[i].firstSeg, actual.subsectors[i].firstSeg) << "subsector " << i;
    EXPECT_EQ(expected.subsectors[i].segCount, actual.subsectors[i].segCount) << "subsector " << i;
  }
  ASSERT_EQ(expected.nodes.size(), actual.nodes.size());
  for (size_t i = 0; i < expected.nodes.size(); ++i) {
    const TreeNode& a = expected.nodes[i];
    const TreeNode& b = actual.nodes[i];
    EXPECT_EQ(a.x, b.x) << "node " << i;
    EXPECT_EQ(a.y, b.y) << "node " << i;
    EXPECT_EQ(a.dx, b.dx) << "node " << i;
    EXPECT_EQ(a.dy, b.dy) << "node " << i;
    for (int side = 0; side < 2; ++side) {
      EXPECT_EQ(a.child[side], b.child[side]) << "node " << i << " child " << side;
    }
  }
}

// A square room (own vertices 0..3) cut by two partitions into three
// subsectors; the cuts end at GL vertices 4 and 5 and are minisegs with
// partners.  With `fractional` the GL vertices sit off the integer grid.
Tree sampleTree(bool fractional, uint32_t ownCount = 4) {
  Tree tree;
  // With the default count of 4 the GL vertices are 4 and 5; with 70000 they are 70000 and 70001,
  // and the own vertices from 4 on stay at their default. Counts below 4 would not hold the four
  // corners set here.
  const uint32_t own = ownCount;
  tree.ownVertexCount = own;
  tree.vertices.resize(own + 2);
  tree.vertices[0] = {fixedFromInt(0), fixedFromInt(0)};
  tree.vertices[1] = {fixedFromInt(256), fixedFromInt(0)};
  tree.vertices[2] = {fixedFromInt(256), fixedFromInt(256)};
  tree.vertices[3] = {fixedFromInt(0), fixedFromInt(256)};
  // 0x8000 is one half in 16.16, so the GL vertices become (128.5, 0) and (128.5, -128.5). The
  // negative one shows that sign and fraction survive together. V1 has to pass false, since its
  // integer vertices would lose the half and the round trip would differ.
  const Fixed half = fractional ? 0x8000 : 0;
  tree.vertices[own] = {fixedFromInt(128) + half, fixedFromInt(0)};
  tree.vertices[own + 1] = {fixedFromInt(128) + half, fixedFromInt(-128) - half};
  const uint32_t a = own, b = own + 1;
  // Partners come in pairs that name each other: segs 1 and 3, and segs 6 and 7. Seg 6 lies on
  // linedef 2 while its partner 7 has no linedef but has side 1, so a decoder that derived the
  // side or the partner from the linedef would be caught.
  tree.segs = {
      {0, a, 0, 0, kNoPartner},           {a, b, kNoLineDef, 0, 3},
      {b, 3, 3, 1, kNoPartner},           {b, a, kNoLineDef, 0, 1},
      {a, 1, 0, 0, kNoPartner},           {1, 2, 1, 0, kNoPartner},
      {2, b, 2, 0, 7},                    {b, 2, kNoLineDef, 1, 6},
      {2, 3, 2, 0, kNoPartner},           {3, b, 3, 0, kNoPartner},
  };
  // Each entry is first seg and count: segs 0..2, 3..6 and 7..9, which covers the ten segs with no
  // gap. Three subsectors also fit the two nodes below, and the reader needs that relation (nodes
  // = subsectors - 1) to recognise zdbsp's shape.
  tree.subsectors = {{0, 3}, {3, 4}, {7, 3}};
  TreeNode low;
  // The partition stays on whole numbers even when the GL vertices are fractional, because every
  // version stores partitions as integers.
  low.x = fixedFromInt(128);
  low.y = fixedFromInt(-128);
  low.dx = fixedFromInt(128);
  low.dy = fixedFromInt(384);
  low.child[0] = {1, true};
  low.child[1] = {2, true};
  TreeNode root;
  root.x = fixedFromInt(128);
  root.y = fixedFromInt(0);
  root.dx = fixedFromInt(0);
  root.dy = fixedFromInt(-128);
  // The root mixes both kinds of child: index 0 as a node and index 0 as a subsector. Only the
  // flag tells them apart, so a lost or inverted subsector bit shows up here.
  root.child[0] = {0, false};
  root.child[1] = {0, true};
  // The root goes last, after the node it refers to, so its child 0 is the entry for low.
  tree.nodes = {low, root};
  return tree;
}

// One version of the round-trip tests. The name becomes part of the GoogleTest name, so it has to
// be unique in its table and made of letters, digits and underscores only.
struct VersionCase {
  const char* name;
  GlEncoding encoding;
  TreeFormat format;
  bool fractional;  // V1 holds integer GL vertices only
};

// The order matters: GlWideRoundTrip starts at the third entry, so V1 and V2 must stay the first
// two. The two V3 entries differ only in the GL_VERT signature, gNd2 or gNd3, and both must decode
// to the same format.
const VersionCase kVersions[] = {
    {"V1", {GlVersion::V1, "gNd2", 0}, TreeFormat::GlV1, false},
    {"V2", {GlVersion::V2, "gNd2", 0}, TreeFormat::GlV2, true},
    {"V3_glbsp", {GlVersion::V3, "gNd2", 0}, TreeFormat::GlV3, true},
    {"V3_gNd3", {GlVersion::V3, "gNd3", 0}, TreeFormat::GlV3, true},
    {"V5", {GlVersion::V5, "gNd2", 0}, TreeFormat::GlV5, true},
    {"V5_zdbsp_zeros", {GlVersion::V5Zdbsp, "gNd2", 0}, TreeFormat::GlV5Zdbsp, true},
    {"V5_zdbsp_junk", {GlVersion::V5Zdbsp, "gNd2", 0x5eed}, TreeFormat::GlV5Zdbsp, true},
};

class GlRoundTrip : public ::testing::TestWithParam<VersionCase> {};

TEST_P(GlRoundTrip, DecodesWhatWasEncoded) {
  const VersionCase& version = GetParam();
  Tree expected = sampleTree(version.fractional);
  const GlLumps lumps = testing::encodeGlTree(expected, version.encoding);
  expected.format = version.format;
  // The expected size counts whole lumps, signatures included. For V2 that is 4 + 2 * 8 for the
  // vertices, 10 * 10 for the segs, 3 * 4 for the subsectors and 2 * 28 for the nodes, 188 bytes
  // in all.
  expected.lumpBytes = lumps.vert.size() + lumps.segs.size() + lumps.ssect.size() +
                       lumps.nodes.size();

  Tree tree;
  Findings findings;
  ASSERT_EQ(readGlTree(testing::glLevel(expected, lumps), &tree, &findings), ReadOutcome::Ok)
      << (findings.empty() ? "" : findings[0].message);
  EXPECT_TRUE(findings.empty());
  EXPECT_EQ(tree.format, version.format);
  EXPECT_EQ(tree.lumpBytes, expected.lumpBytes);
  expectSameTree(expected, tree);
}

INSTANTIATE_TEST_SUITE_P(Versions, GlRoundTrip, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

// Indices past 16 bits, in the versions with 32-bit seg fields: own vertices
// past 0xFFFF, a partner past 0xFFFF, and in zdbsp's shape a 32-bit linedef.
class GlWideRoundTrip : public ::testing::TestWithParam<VersionCase> {};

TEST_P(GlWideRoundTrip, KeepsWideIndices) {
  const VersionCase& version = GetParam();
  // 70000 own vertices make the GL vertices 70000 and 70001, so even the base that is added to a
  // flagged index no longer fits in 16 bits.
  Tree expected = sampleTree(true, 70000);
  // 69999 is the last own vertex. One more without the GL flag would be rejected as past the
  // level's vertices.
  expected.segs[0].v1 = 69999;
  // 0x12345 is 74565, far past the ten segs. The reader still returns Ok, because checking
  // partners is left to the integrity check.
  expected.segs[5].partner = 0x12345;
  // Only zdbsp's shape stores linedefs in 32 bits; in the other versions 70000 would not fit the
  // 16-bit field.
  if (version.encoding.version == GlVersion::V5Zdbsp) expected.segs[0].lineDef = 70000;
  const GlLumps lumps = testing::encodeGlTree(expected, version.encoding);

  Tree tree;
  Findings findings;
  ASSERT_EQ(readGlTree(testing::glLevel(expected, lumps), &tree, &findings), ReadOutcome::Ok);
  EXPECT_EQ(tree.vertices.size(), 70002u);
  expectSameTree(expected, tree);
}

// kVersions from V3 on.
INSTANTIATE_TEST_SUITE_P(Versions, GlWideRoundTrip,
                         ::testing::ValuesIn(std::begin(kVersions) + 2, std::end(kVersions)),
                         [](const auto& info) { return std::string(info.param.name); });

// Taking int lets character literals such as 'g' and values such as 0xD6 stand in one list without
// narrowing errors. Each value is cut to its low 8 bits.
Bytes bytes(std::initializer_list<int> values) {
  Bytes out;
  for (int value : values) out.push_back(static_cast<uint8_t>(value));
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Marks all four lumps as present, even when their bytes are empty. The own vertices keep default
// coordinates, as the tests that use this depend only on how many there are.
LevelData rawLevel(Bytes vert, Bytes segs, Bytes ssect, Bytes nodes, uint32_t ownCount) {
  LevelData level;
  level.ownVertices.resize(ownCount);
  level.glVert = {true, std::move(vert)};
  level.glSegs = {true, std::move(segs)};
  level.glSsect = {true, std::move(ssect)};
  level.glNodes = {true, std::move(nodes)};
  return level;
}

// Freedoom 2 MAP01 as glbsp writes it: GL vertex 0 = (416, -336); seg 0 runs
// from own vertex 214 to 49 on linedef 37, back side, partner 5; seg 1 from
// 49 to GL vertex 36, a miniseg with partner 86; node 0's children are
// subsectors 591 and 590.  V1 is written here the same way, with integer
// vertices.
struct ByteCase {
  const char* name;
  TreeFormat format;
  Bytes vert, segs, ssect, nodes;
};

// The first 24 bytes of a node, which are the same in every version: partition x 64, y 32, dx 0,
// dy 16, then eight 16-bit box values 1 to 8. The boxes are nonzero and distinct, so a partition
// or child read at the wrong offset gives a visibly wrong number. It has to be defined before
// kByteCases, which copies it during initialisation.
const Bytes kNodeStart = bytes({0x40, 0, 0x20, 0, 0, 0, 0x10, 0, 1, 0, 2, 0, 3, 0, 4, 0,
                                5, 0, 6, 0, 7, 0, 8, 0});

// All values are little-endian. A0 01 is 0x01A0 = 416 and B0 FE is 0xFEB0 = -336. GL vertex 36 is
// 0x8024 in V1 and V2, 0x40000024 in V3 and 0x80000024 in V5. Child 591 is 0x824F, or 0x8000024F
// in V5, the one version here with 32-bit children.
const ByteCase kByteCases[] = {
    {"V1", TreeFormat::GlV1, bytes({0xA0, 0x01, 0xB0, 0xFE}),
     bytes({0xD6, 0, 0x31, 0, 0x25, 0, 1, 0, 5, 0, 0x31, 0, 0x24, 0x80, 0xFF, 0xFF, 0, 0, 0x56, 0}),
     bytes({2, 0, 0, 0}), concat({kNodeStart, bytes({0x4F, 0x82, 0x4E, 0x82})})},
    {"V2", TreeFormat::GlV2, bytes({'g', 'N', 'd', '2', 0, 0, 0xA0, 0x01, 0, 0, 0xB0, 0xFE}),
     bytes({0xD6, 0, 0x31, 0, 0x25, 0, 1, 0, 5, 0, 0x31, 0, 0x24, 0x80, 0xFF, 0xFF, 0, 0, 0x56, 0}),
     bytes({2, 0, 0, 0}), concat({kNodeStart, bytes({0x4F, 0x82, 0x4E, 0x82})})},
    {"V3", TreeFormat::GlV3, bytes({'g', 'N', 'd', '2', 0, 0, 0xA0, 0x01, 0, 0, 0xB0, 0xFE}),
     bytes({'g', 'N', 'd', '3', 0xD6, 0, 0, 0, 0x31, 0, 0, 0, 0x25, 0, 1, 0, 5, 0, 0, 0,
            0x31, 0, 0, 0, 0x24, 0, 0, 0x40, 0xFF, 0xFF, 0, 0, 0x56, 0, 0, 0}),
     bytes({'g', 'N', 'd', '3', 2, 0, 0, 0, 0, 0, 0, 0}),
     concat({kNodeStart, bytes({0x4F, 0x82, 0x4E, 0x82})})},
    {"V5", TreeFormat::GlV5, bytes({'g', 'N', 'd', '5', 0, 0, 0xA0, 0x01, 0, 0, 0xB0, 0xFE}),
     bytes({0xD6, 0, 0, 0, 0x31, 0, 0, 0, 0x25, 0, 1, 0, 5, 0, 0, 0,
            0x31, 0, 0, 0, 0x24, 0, 0, 0x80, 0xFF, 0xFF, 0, 0, 0x56, 0, 0, 0}),
     bytes({2, 0, 0, 0, 0, 0, 0, 0}),
     concat({kNodeStart, bytes({0x4F, 0x02, 0, 0x80, 0x4E, 0x02, 0, 0x80})})},
};

class GlBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(GlBytes, DecodesTheStoredFields) {
  const ByteCase& c = GetParam();
  // Any count above 214 would do, since the own vertices that the segs name must exist. A round
  // 1000 makes the offset of the GL vertices easy to see.
  const uint32_t own = 1000;
  Tree tree;
  Findings findings;
  ASSERT_EQ(readGlTree(rawLevel(c.vert, c.segs, c.ssect, c.nodes, own), &tree, &findings),
            ReadOutcome::Ok)
      << (findings.empty() ? "" : findings[0].message);
  EXPECT_EQ(tree.format, c.format);
  EXPECT_EQ(tree.ownVertexCount, own);
  ASSERT_EQ(tree.vertices.size(), own + 1);
  EXPECT_EQ(tree.vertices[own].x, fixedFromInt(416));
  EXPECT_EQ(tree.vertices[own].y, fixedFromInt(-336));
  ASSERT_EQ(tree.segs.size(), 2u);
  const TreeSeg& first = tree.segs[0];
  EXPECT_EQ(first.v1, 214u);
  EXPECT_EQ(first.v2, 49u);
  EXPECT_EQ(first.lineDef, 37u);
  EXPECT_EQ(first.side, 1);
  EXPECT_EQ(first.partner, 5u);
  const TreeSeg& second = tree.segs[1];
  EXPECT_EQ(second.v1, 49u);
  // The lump holds a single GL vertex, so index 1036 lies past the 1001 decoded vertices. The same
  // goes for the partners and children below: the reader decodes such references and does not
  // judge them.
  EXPECT_EQ(second.v2, own + 36);
  EXPECT_EQ(second.lineDef, kNoLineDef);
  EXPECT_EQ(second.side, 0);
  EXPECT_EQ(second.partner, 86u);
  ASSERT_EQ(tree.subsectors.size(), 1u);
  EXPECT_EQ(tree.subsectors[0].firstSeg, 0u);
  EXPECT_EQ(tree.subsectors[0].segCount, 2u);
  ASSERT_EQ(tree.nodes.size(), 1u);
  const TreeNode& node = tree.nodes[0];
  EXPECT_EQ(node.x, fixedFromInt(64));
  EXPECT_EQ(node.y, fixedFromInt(32));
  EXPECT_EQ(node.dx, 0);
  EXPECT_EQ(node.dy, fixedFromInt(16));
  EXPECT_EQ(node.child[0], (Child{591, true}));
  EXPECT_EQ(node.child[1], (Child{590, true}));
}

INSTANTIATE_TEST_SUITE_P(Versions, GlBytes, ::testing::ValuesIn(kByteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// zdbsp -g -5, Freedoom 2 MAP01 seg 0 (GL vertices 7 and 8, linedef 536 as
// u32, side 0, partner 202), here with padding AB CD; a second seg, two
// subsectors and one node followed by its 8 leftover bytes.
TEST(GlReader, ReadsZdbspsV5Shape) {
  // Each record is two 32-bit vertices, a 32-bit linedef, a 16-bit side, two padding bytes and a
  // 32-bit partner. Bytes 18 02 give 0x0218 = 536. The nonzero padding shows that it does not leak
  // into the side or the partner.
  const Bytes segs = bytes({0x07, 0, 0, 0x80, 0x08, 0, 0, 0x80, 0x18, 0x02, 0, 0, 0, 0, 0xAB, 0xCD,
                            0xCA, 0, 0, 0,  //
                            0x08, 0, 0, 0x80, 0x07, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0,
                            0x11, 0x22, 0xFF, 0xFF, 0xFF, 0xFF});
  // 24 bytes of partition and boxes, 8 of children and 8 left over make the 40-byte record. Child
  // 0 is 0x80000001, subsector 1, and child 1 is 0x80000000, subsector 0.
  const Bytes nodes = concat({kNodeStart, bytes({1, 0, 0, 0x80, 0, 0, 0, 0x80}),
                              bytes({0xDE, 0xAD, 0xBE, 0xEF, 0x12, 0x34, 0x56, 0x78})});
  // Two subsectors of one seg each. This is what selects the shape: 2 segs * 20 is the 40 bytes of
  // GL_SEGS, and (2 - 1) nodes * 40 is the 40 bytes of GL_NODES.
  const Bytes ssect = bytes({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  Bytes vert = bytes({'g', 'N', 'd', '5'});
  // The signature and nine zeroed GL vertices of 8 bytes, enough for the highest index used, 8.
  vert.resize(4 + 9 * 8);
  Tree tree;
  Findings findings;
  ASSERT_EQ(readGlTree(rawLevel(vert, segs, ssect, nodes, 845), &tree, &findings),
            ReadOutcome::Ok)
      << (findings.empty() ? "" : findings[0].message);
  EXPECT_EQ(tree.format, TreeFormat::GlV5Zdbsp);
  ASSERT_EQ(tree.segs.size(), 2u);
  EXPECT_EQ(tree.segs[0].v1, 845u + 7);
  EXPECT_EQ(tree.segs[0].v2, 845u + 8);
  EXPECT_EQ(tree.segs[0].lineDef, 536u);
  EXPECT_EQ(tree.segs[0].side, 0);
  EXPECT_EQ(tree.segs[0].partner, 202u);
  EXPECT_EQ(tree.segs[1].lineDef, kNoLineDef);
  EXPECT_EQ(tree.segs[1].side, 1);
  EXPECT_EQ(tree.segs[1].partner, kNoPartner);
  ASSERT_EQ(tree.nodes.size(), 1u);  // not 40 / 32 rounded: the leftover is no node
  EXPECT_EQ(tree.nodes[0].child[0], (Child{1, true}));
  EXPECT_EQ(tree.nodes[0].child[1], (Child{0, true}));
  EXPECT_EQ(tree.lumpBytes, vert.size() + segs.size() + ssect.size() + nodes.size());
}

TEST(GlReader, ReportsV4AsUnsupported) {
  Tree tree = sampleTree(true);
  GlLumps lumps = testing::encodeGlTree(tree, {GlVersion::V5, "gNd2", 0});
  // Turns the signature gNd5 into gNd4 and leaves the rest of the lumps as V5.
  lumps.vert[3] = '4';
  Findings findings;
  // The same tree is source and output: glLevel's result is built before the reader starts, and
  // the sample's old contents must be gone afterwards.
  EXPECT_EQ(readGlTree(testing::glLevel(tree, lumps), &tree, &findings),
            ReadOutcome::Unsupported);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].message, "GL_VERT: signature gNd4 (GL nodes V4) is not supported");
  EXPECT_TRUE(tree.nodes.empty() && tree.segs.empty() && tree.vertices.empty());
}

// Damage to one lump of a sound tree, and the finding it must give.
struct DamageCase {
  const char* name;
  GlVersion version;
  std::function<void(LevelData&)> damage;
  const char* finding;
};

// Writes little-endian, as the lumps store it: 4 becomes 04 00 00 00. The four bytes at offset
// must already exist, since nothing is grown here.
void putU32At(Bytes& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The offsets rely on sampleTree's layout. V2 subsectors are 4 bytes, count first, so byte 4 is
// the count of subsector 1 and byte 8 that of subsector 2; raising the latter from 3 to 4 gives
// segs 7..10 of 10. In V5 they are 8 bytes, so byte 20 is the first seg of subsector 2, and
// 0xFFFFFFFF plus its count of 3 must be summed in more than 32 bits. Offset 16 * 3 + 4 is the end
// vertex of seg 3. Changing the sample means recomputing these and the expected texts.
const DamageCase kDamage[] = {
    {"SegsNotWhole", GlVersion::V2, [](LevelData& l) { l.glSegs.bytes.push_back(0); },
     "GL_SEGS: 10-byte records (V2): 101 bytes is not a whole number of records"},
    {"V3SegsNotWhole", GlVersion::V3, [](LevelData& l) { l.glSegs.bytes.pop_back(); },
     "GL_SEGS: 16-byte records (V3): 159 bytes after the signature is not a whole number of "
     "records"},
    {"V1VertNotWhole", GlVersion::V1, [](LevelData& l) { l.glVert.bytes.push_back(0); },
     "GL_VERT: 4-byte records (V1): 9 bytes is not a whole number of records"},
    {"V5NodesNotWhole", GlVersion::V5, [](LevelData& l) { l.glNodes.bytes.push_back(0); },
     "GL_NODES: 32-byte records (V5): 65 bytes is not a whole number of records"},
    {"V5SsectNotWhole", GlVersion::V5, [](LevelData& l) { l.glSsect.bytes.resize(23); },
     "GL_SSECT: 8-byte records (V5): 23 bytes is not a whole number of records"},
    {"V3SsectShorterThanSignature", GlVersion::V3,
     [](LevelData& l) { l.glSsect.bytes.resize(2); },
     "GL_SSECT: 2 bytes, shorter than its signature gNd3"},
    {"V3SsectWithoutSignature", GlVersion::V3, [](LevelData& l) { l.glSsect.bytes[0] = 'x'; },
     "GL_SSECT: no gNd3 signature, which V3 (GL_SEGS gNd3) needs"},
    {"V3VertWithoutSignature", GlVersion::V3, [](LevelData& l) { l.glVert.bytes[3] = '5'; },
     "GL_VERT: no gNd2 or gNd3 signature, which V3 (GL_SEGS gNd3) needs"},
    {"Gnd3VertWithoutV3Segs", GlVersion::V2, [](LevelData& l) { l.glVert.bytes[3] = '3'; },
     "GL_VERT: signature gNd3, but GL_SEGS does not start with gNd3"},
    {"EmptySubsector", GlVersion::V2, [](LevelData& l) { l.glSsect.bytes[4] = 0; },
     "GL_SSECT: subsector 1: no segs (count 0)"},
    {"SubsectorPastSegs", GlVersion::V2, [](LevelData& l) { l.glSsect.bytes[8] = 4; },
     "GL_SSECT: subsector 2: segs 7..10 run past the 10 segs"},
    {"SubsectorSumPast32Bits", GlVersion::V5,
     [](LevelData& l) { putU32At(l.glSsect.bytes, 20, 0xFFFFFFFFu); },
     "GL_SSECT: subsector 2: segs 4294967295..4294967297 run past the 10 segs"},
    {"UnflaggedVertexPastOwn", GlVersion::V5,
     [](LevelData& l) { putU32At(l.glSegs.bytes, 16 * 3 + 4, 4); },
     "GL_SEGS: seg 3: end vertex 4 without the GL flag is past the 4 level vertices"},
    {"MissingNodes", GlVersion::V2, [](LevelData& l) { l.glNodes = {}; },
     "GL_NODES: missing"},
};

class GlDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(GlDamage, IsInvalidWithTheFinding) {
  const DamageCase& c = GetParam();
  // V1 gets the integer sample, because it cannot hold the fractional vertices.
  const Tree sound = sampleTree(c.version != GlVersion::V1);
  LevelData damaged =
      testing::glLevel(sound, testing::encodeGlTree(sound, {c.version, "gNd2", 0}));
  c.damage(damaged);
  Tree tree;
  Findings findings;
  EXPECT_EQ(readGlTree(damaged, &tree, &findings), ReadOutcome::Invalid);
  // One kind of damage must give exactly one finding, with no follow-up errors from the same
  // cause.
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].severity, Severity::Error);
  EXPECT_EQ(findings[0].message, c.finding);
  EXPECT_TRUE(tree.nodes.empty() && tree.segs.empty() && tree.subsectors.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, GlDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// Every subsector bad: the first few said in full, the rest counted, so a
// hostile lump cannot make the findings as long as the lump.
TEST(GlReader, ReportsManyBadRecordsInBrief) {
  Tree tree;
  // A count of 0 makes every one of the 1000 subsectors bad without needing any segs or vertices.
  tree.subsectors.resize(1000, TreeSubsector{0, 0});
  const GlLumps lumps = testing::encodeGlTree(tree, {GlVersion::V2, "gNd2", 0});
  Findings findings;
  EXPECT_EQ(readGlTree(testing::glLevel(tree, lumps), &tree, &findings), ReadOutcome::Invalid);
  // Eight findings in full and one summary line: 1000 - 8 = 992 are only counted.
  ASSERT_EQ(findings.size(), 9u);
  EXPECT_EQ(findings[0].message, "GL_SSECT: subsector 0: no segs (count 0)");
  EXPECT_EQ(findings[8].message, "GL_SSECT: 992 more errors in its records");
}

#ifndef _WIN32
// ---- Real files: Freedoom 2 MAP01 through glbsp and zdbsp.

std::string onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + tool;
    if (end > start && std::filesystem::exists(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

// Gives the entry a number of places further on in the directory, or null when the entry has no
// position there or the place is past the end. The pointer refers into wad.directory, so it must
// not outlive wad.
const LumpEntry* entryAfter(WadFile& wad, const LumpEntry* entry, size_t steps) {
  const std::optional<uint32_t> position = wad.positionOf(entry);
  if (!position || *position + steps >= wad.directory.size()) return nullptr;
  return &wad.directory[*position + steps];
}

std::string lumpName(const LumpEntry& entry) {
  // A name of the full 8 characters has no terminating zero, so the length is bounded.
  return std::string(entry.name, strnlen(entry.name, 8));
}

// MAP01 and its ten lumps, alone in a PWAD.
bool extractMap01(const std::string& iwad, const std::string& out) {
  WadFile wad(iwad);
  if (wad.status != OpenStatus::Ok) return false;
  const LumpEntry* marker = wad.findFirst("MAP01");
  if (marker == nullptr) return false;
  testing::WadBuilder builder;
  // Step 0 is the marker itself, hence eleven entries for ten lumps.
  for (size_t i = 0; i <= 10; ++i) {
    const LumpEntry* entry = entryAfter(wad, marker, i);
    std::vector<uint8_t> data;
    if (entry == nullptr || !readLump(entry, wad, false, &data)) return false;
    builder.lump(lumpName(*entry), data);
  }
  return builder.writeTo(out);
}

// MAP01's VERTEXES and GL lumps from a rebuilt WAD; false when they are not
// where the builders put them.
bool loadGlLevel(const std::string& path, LevelData* level) {
  WadFile wad(path);
  if (wad.status != OpenStatus::Ok) return false;
  const LumpEntry* marker = wad.findFirst("MAP01");
  const LumpEntry* glMarker = wad.findFirst("GL_MAP01");
  // VERTEXES is the fourth lump after the map marker, following THINGS, LINEDEFS and SIDEDEFS. The
  // name is checked below because a position alone proves nothing.
  const LumpEntry* vertexes = marker != nullptr ? entryAfter(wad, marker, 4) : nullptr;
  if (glMarker == nullptr || vertexes == nullptr || lumpName(*vertexes) != "VERTEXES") {
    return false;
  }
  std::vector<uint8_t> data;
  if (!readLump(vertexes, wad, false, &data)) return false;
  // A vertex is two 16-bit integers, 4 bytes, which are widened to 16.16 below.
  level->ownVertices.resize(data.size() / 4);
  for (size_t i = 0; i < level->ownVertices.size(); ++i) {
    level->ownVertices[i] = {fixedFromInt(readI16(&data[4 * i])),
                             fixedFromInt(readI16(&data[4 * i + 2]))};
  }
  const char* names[] = {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES"};
  LumpData* lumps[] = {&level->glVert, &level->glSegs, &level->glSsect, &level->glNodes};
  for (size_t i = 0; i < 4; ++i) {
    const LumpEntry* entry = entryAfter(wad, glMarker, i + 1);
    if (entry == nullptr || lumpName(*entry) != names[i]) return false;
    // A failed read does not end the function: the lump is marked as not present, and readGlTree
    // then reports it as missing.
    lumps[i]->present = readLump(entry, wad, false, &lumps[i]->bytes);
  }
  return true;
}

struct Build {
  const char* name;
  std::vector<std::string> options;  // the builder's arguments before IN/OUT
  bool glbsp;
  TreeFormat format;
  GlEncoding encoding;
};

// Extracts the map once for the whole suite. An empty input_ is the one sign that something was
// missing, and SetUp turns it into a skip, or into a failure when CI is true, so that a build
// server cannot pass by quietly skipping.
class RealGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* dir = std::getenv("FREEDOOM_DIR");
    const std::string iwad = std::string(dir != nullptr ? dir : "/usr/share/games/doom") +
                             "/freedoom2.wad";
    glbsp_ = onPath("glbsp");
    zdbsp_ = onPath("zdbsp");
    if (!std::filesystem::exists(iwad) || glbsp_.empty() || zdbsp_.empty()) return;
    scratch_ = new testing::TempDir();
    input_ = scratch_->file("map01.wad");
    if (!extractMap01(iwad, input_)) input_.clear();
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }

  void SetUp() override {
    if (input_.empty()) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true") {
        FAIL() << "freedoom2.wad, glbsp or zdbsp missing (required when CI=true)";
      }
      GTEST_SKIP() << "needs freedoom2.wad, glbsp and zdbsp (Debian: freedoom, glbsp, zdbsp)";
    }
  }

  // Runs the builder and decodes the GL tree it wrote.
  static void build(const Build& b, LevelData* level, Tree* tree) {
    // Named after the build, so that outputs of different builds do not overwrite each other in
    // the shared directory.
    const std::string out = scratch_->file(std::string(b.name) + ".wad");
    std::vector<std::string> argv{b.glbsp ? glbsp_ : zdbsp_};
    argv.insert(argv.end(), b.options.begin(), b.options.end());
    if (b.glbsp) {
      argv.insert(argv.end(), {input_, "-o", out});
    } else {
      argv.insert(argv.end(), {"-o", out, input_});
    }
    const testing::ProcessResult run = testing::runProcess(argv);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    ASSERT_TRUE(loadGlLevel(out, level)) << out;
    Findings findings;
    ASSERT_EQ(readGlTree(*level, tree, &findings), ReadOutcome::Ok)
        << (findings.empty() ? "" : findings[0].message);
    EXPECT_EQ(tree->format, b.format) << b.name;
  }

  static inline testing::TempDir* scratch_ = nullptr;
  static inline std::string input_, glbsp_, zdbsp_;
};

// The tests below take entry 1 (glbsp's V2) and entry 4 (zdbsp's V2) by index, so new entries
// belong at the end. The names serve as file names and trace labels, not test names, which is why
// they may contain hyphens.
const Build kGlbsp[] = {
    {"glbsp-v1", {"-v1"}, true, TreeFormat::GlV1, {GlVersion::V1, "gNd2", 0}},
    {"glbsp-v2", {"-v2"}, true, TreeFormat::GlV2, {GlVersion::V2, "gNd2", 0}},
    {"glbsp-v3", {"-v3"}, true, TreeFormat::GlV3, {GlVersion::V3, "gNd2", 0}},
    {"glbsp-v5", {"-v5"}, true, TreeFormat::GlV5, {GlVersion::V5, "gNd2", 0}},
    {"zdbsp-g", {"-g"}, false, TreeFormat::GlV2, {GlVersion::V2, "gNd2", 0}},
};

// GL_NODES with the bounding boxes of each record (bytes 8 to 23 in every
// GL layout) cleared: the model keeps no boxes, so they cannot come back.
Bytes withoutBoxes(Bytes nodes, size_t count) {
  if (count == 0 || nodes.size() % count != 0) return nodes;
  const size_t recordSize = nodes.size() / count;
  for (size_t at = 0; at + recordSize <= nodes.size(); at += recordSize) {
    std::fill(nodes.begin() + static_cast<std::ptrdiff_t>(at + 8), nodes.begin() + static_cast<std::ptrdiff_t>(at + 24), 0);
  }
  return nodes;
}

// Every version glbsp writes holds one tree; written back, it gives the
// builder's bytes exactly, but for the nodes' bounding boxes.
TEST_F(RealGl, GlbspVersionsHoldOneTreeAndEncodeBackExactly) {
  LevelData v2Level;
  Tree v2;
  // V2 is the reference because it keeps the fractions of the GL vertices. The values checked next
  // pin it to the known map before the other versions are compared with it.
  build(kGlbsp[1], &v2Level, &v2);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(v2.nodes.size(), 591u);
  EXPECT_EQ(v2.vertices[v2.ownVertexCount].x, fixedFromInt(416));
  EXPECT_EQ(v2.vertices[v2.ownVertexCount].y, fixedFromInt(-336));
  EXPECT_EQ(v2.segs[1].v2, v2.ownVertexCount + 36);
  EXPECT_EQ(v2.segs[1].lineDef, kNoLineDef);

  for (const Build& b : kGlbsp) {
    SCOPED_TRACE(b.name);
    LevelData level;
    Tree tree;
    build(b, &level, &tree);
    if (HasFatalFailure()) return;
    const GlLumps lumps = testing::encodeGlTree(tree, b.encoding);
    EXPECT_TRUE(lumps.vert == level.glVert.bytes);
    EXPECT_TRUE(lumps.segs == level.glSegs.bytes);
    EXPECT_TRUE(lumps.ssect == level.glSsect.bytes);
    EXPECT_EQ(lumps.nodes.size(), level.glNodes.bytes.size());
    EXPECT_TRUE(withoutBoxes(lumps.nodes, tree.nodes.size()) ==
                withoutBoxes(level.glNodes.bytes, tree.nodes.size()));
    // V1 is left out because its GL vertices are whole numbers, and zdbsp because it builds a
    // different tree of its own. Both still go through the byte comparison above.
    if (b.glbsp && b.format != TreeFormat::GlV1) {
      Tree same = v2;
      same.format = tree.format;
      same.lumpBytes = tree.lumpBytes;
      expectSameTree(same, tree);
    }
  }
}

// zdbsp's V5 shape holds the tree of its V2 output.
TEST_F(RealGl, ZdbspV5ShapeHoldsItsV2Tree) {
  LevelData v2Level, v5Level;
  Tree v2, v5;
  build(kGlbsp[4], &v2Level, &v2);
  ASSERT_FALSE(HasFatalFailure());
  // The encoding stays empty, as build does not read it and this test writes nothing back.
  build({"zdbsp-g5", {"-g", "-5"}, false, TreeFormat::GlV5Zdbsp, {}}, &v5Level, &v5);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(v5.nodes.size(), 608u);
  // 608 * 40 = 24320 bytes, so the lump's size agrees with counting nodes by 40-byte records and
  // not by 32-byte ones.
  EXPECT_EQ(v5Level.glNodes.bytes.size(), 608u * 40);
  expectSameTree(v2, v5);
}
#endif

}  // namespace
}  // namespace varnek::tree
