// The X/Z reader: every signature round-trips an encoded tree, the byte
// examples of real zdbsp lumps decode to the values they hold, and every
// count that overruns its section, a damaged stream, a bomb and a lump cut
// at any length are refused with a finding that names them.
#include "tree/extended_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "testing/node_encoders.h"
#include "tree/inflate.h"

namespace varnek::tree {
namespace {

using testing::Bytes;
using testing::putU32;

// The span is built from a pointer and a length, so the bytes must outlive its use. Where a case
// passes the result of cat() straight in, the temporary lasts until the end of the full
// expression, which is long enough for the call around it.
ByteSpan spanOf(const Bytes& bytes) { return ByteSpan(bytes.data(), bytes.size()); }

// Joins the parts in the order given, with no padding or lengths between them, so a lump is
// spelled out below as its signature followed by its sections.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Appends the values as the unsigned 32-bit fields the reader expects for counts: u32s({845, 1})
// makes the eight bytes of a vertex header with 845 own vertices and one new one.
Bytes u32s(std::initializer_list<uint32_t> values) {
  Bytes out;
  for (uint32_t value : values) putU32(out, value);
  return out;
}

// Takes exactly four characters and leaves out the terminating zero, which would otherwise shift
// every section by one byte. The string must have at least four.
Bytes signed4(const char* signature) { return Bytes(signature, signature + 4); }

// Vertex i lies at (i, -1), so a test can tell from a decoded coordinate which of the level's
// vertices was copied: index 844 must come back with x = 844.
LevelData levelWithVertices(size_t count) {
  LevelData level;
  level.name = "MAP01";
  level.ownVertices.resize(count);
  for (size_t i = 0; i < count; ++i) {
    level.ownVertices[i] = {fixedFromInt(static_cast<int32_t>(i)), fixedFromInt(-1)};
  }
  return level;
}

// Must agree with the gl flag of layoutOf() in the reader, because the sample tree's segs have to
// suit the format they are encoded in.
bool isGl(TreeFormat format) { return format != TreeFormat::Xnod && format != TreeFormat::Znod; }

TEST(ExtendedReader, SignaturesNameTheFormat) {
  struct Case {
    const char* bytes;
    std::optional<TreeFormat> format;
  };
  // "XNODxx" matches since only the first four bytes are compared, "xnod" fails since the
  // comparison is exact in case, and "XNO" and the empty lump fail on length before any byte is
  // compared.
  const Case cases[] = {
      {"XNOD", TreeFormat::Xnod}, {"ZNOD", TreeFormat::Znod}, {"XGLN", TreeFormat::Xgln},
      {"ZGLN", TreeFormat::Zgln}, {"XGL2", TreeFormat::Xgl2}, {"ZGL2", TreeFormat::Zgl2},
      {"XGL3", TreeFormat::Xgl3}, {"ZGL3", TreeFormat::Zgl3}, {"XNODxx", TreeFormat::Xnod},
      {"xNd4", std::nullopt},     {"xnod", std::nullopt},     {"XGL4", std::nullopt},
      {"gNd5", std::nullopt},     {"XNO", std::nullopt},      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // strlen keeps the terminating zero out of the lump. With it, "XNO" would be four bytes long
    // and would no longer reach the length check.
    const Bytes bytes(c.bytes, c.bytes + std::strlen(c.bytes));
    EXPECT_EQ(extendedFormatOf(spanOf(bytes)), c.format) << c.bytes;
  }
}

// Encodes a sample tree, decodes it again and compares the two, for each signature at three sizes.
TEST(ExtendedReader, EveryFormatRoundTrips) {
  const TreeFormat formats[] = {TreeFormat::Xnod, TreeFormat::Znod, TreeFormat::Xgln,
                                TreeFormat::Zgln, TreeFormat::Xgl2, TreeFormat::Zgl2,
                                TreeFormat::Xgl3, TreeFormat::Zgl3};
  for (TreeFormat format : formats) {
    for (uint32_t subsectors : {1u, 6u, 500u}) {
      testing::SampleTreeShape shape;
      shape.subsectors = subsectors;
      shape.ownVertices = 20;
      shape.newVertices = subsectors;
      shape.gl = isGl(format);
      // XGL3 and ZGL3 alone store 16.16 partitions. The other formats keep whole units in 16 bits,
      // so a fraction would be lost in encoding and the trees would differ.
      shape.fractionalPartitions = format == TreeFormat::Xgl3 || format == TreeFormat::Zgl3;
      shape.seed = subsectors + static_cast<uint32_t>(format);
      Tree expected = testing::sampleTree(shape);
      const Bytes lump = testing::encodeExtended(expected, format);
      // The reader sets format and lumpBytes from the lump it is given, so the expected tree takes
      // both from the encoded lump before the comparison.
      expected.format = format;
      expected.lumpBytes = lump.size();

      // The level has more vertices than the tree's orgVerts: only the first ones belong to it.
      LevelData level = levelWithVertices(0);
      // The lump holds just the number of the level's own vertices, and the reader copies their
      // coordinates from the level. They must therefore be the sample's own for the trees to
      // match.
      level.ownVertices.assign(expected.vertices.begin(),
                               expected.vertices.begin() + expected.ownVertexCount);
      level.ownVertices.push_back({fixedFromInt(9), fixedFromInt(9)});

      Tree tree;
      Findings findings;
      ASSERT_EQ(readExtendedTree("NODES", spanOf(lump), level, &tree, &findings),
                ReadOutcome::Ok)
          << formatName(format) << ": " << (findings.empty() ? "" : findings[0].message);
      // This rules out warnings as well as errors: a reader that used too few bytes would stop
      // short of the lump's end and report bytes after the nodes.
      EXPECT_TRUE(findings.empty()) << formatName(format);
      EXPECT_EQ(testing::treeDifference(tree, expected), "")
          << formatName(format) << ", " << subsectors << " subsectors";
    }
  }
}

// Node 0 of Freedoom MAP01 built by zdbsp -X, and its boxes, as the file holds them.
const Bytes kXnodNode0 = {0xA8, 0x06, 0x80, 0xFE, 0x20, 0x00, 0x00, 0x00, 0x80, 0xFE, 0x20,
                          0xFE, 0x00, 0x05, 0x60, 0x05, 0xB0, 0xFE, 0x80, 0xFE, 0x00, 0x05,
                          0x60, 0x05, 0x01, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0x80};

// The children after the boxes, which are skipped.
void expectXnodChildren(const TreeNode& node) {
  // The stored child is 0x80000001: bit 31 marks a subsector and the other 31 bits give its index,
  // 1. The XGL3 test shares this check because its node reuses these bytes.
  EXPECT_EQ(node.child[0], (Child{1, true}));
  EXPECT_EQ(node.child[1], (Child{2, true}));
}

TEST(ExtendedReader, ZdbspXnodBytes) {
  // Eleven bytes: v1 0x357 = 855, v2 0x359 = 857, linedef 0x218 = 536 in 16 bits, then the side.
  const Bytes seg0 = {0x57, 0x03, 0x00, 0x00, 0x59, 0x03, 0x00, 0x00, 0x18, 0x02, 0x00};
  // In order: 845 own vertices and one new one at 0x01A00000, 0xFEB00000, which is (416, -336);
  // three subsectors of 2, 1 and 0 segs; three segs, the last two being the 22 zero bytes; and one
  // node. The subsector counts must add up to the seg count, 3, or the reader refuses the lump.
  const Bytes body = cat({u32s({845, 1}), {0x00, 0x00, 0xA0, 0x01, 0x00, 0x00, 0xB0, 0xFE},
                          u32s({3, 2, 1, 0, 3}), seg0, Bytes(22, 0), u32s({1}), kXnodNode0});
  const LevelData level = levelWithVertices(845);
  for (const char* signature : {"XNOD", "ZNOD"}) {
    const bool z = signature[0] == 'Z';
    // The signature stays outside the stream. Everything after it is the same body in both forms,
    // so the expectations below hold for both.
    const Bytes lump = cat({signed4(signature), z ? testing::zlibCompress(spanOf(body)) : body});
    Tree tree;
    Findings findings;
    ASSERT_EQ(readExtendedTree("NODES", spanOf(lump), level, &tree, &findings), ReadOutcome::Ok)
        << signature;
    EXPECT_EQ(tree.format, z ? TreeFormat::Znod : TreeFormat::Xnod);
    EXPECT_EQ(tree.lumpBytes, lump.size());
    EXPECT_EQ(tree.ownVertexCount, 845u);
    ASSERT_EQ(tree.vertices.size(), 846u);
    // Index 844 is the last vertex copied from the level and 845 the first one read from the lump,
    // so these checks cover both sides of the join.
    EXPECT_EQ(tree.vertices[844].x, fixedFromInt(844));
    EXPECT_EQ(tree.vertices[845].x, fixedFromInt(416));
    EXPECT_EQ(tree.vertices[845].y, fixedFromInt(-336));
    ASSERT_EQ(tree.subsectors.size(), 3u);
    // firstSeg is not stored. It is the running sum of the counts before it: 0, then 2, then 2 + 1
    // = 3.
    EXPECT_EQ(tree.subsectors[1].firstSeg, 2u);
    EXPECT_EQ(tree.subsectors[1].segCount, 1u);
    EXPECT_EQ(tree.subsectors[2].firstSeg, 3u);  // a subsector of no segs still has a place
    EXPECT_EQ(tree.subsectors[2].segCount, 0u);
    ASSERT_EQ(tree.segs.size(), 3u);
    // 855 lies past the tree's 846 vertices and is still accepted, because the reader leaves the
    // ranges of seg vertices to the integrity check.
    EXPECT_EQ(tree.segs[0].v1, 855u);
    EXPECT_EQ(tree.segs[0].v2, 857u);
    EXPECT_EQ(tree.segs[0].lineDef, 536u);
    EXPECT_EQ(tree.segs[0].side, 0);
    EXPECT_EQ(tree.segs[0].partner, kNoPartner);
    ASSERT_EQ(tree.nodes.size(), 1u);
    // The partition is stored as signed 16-bit units and shifted up to 16.16: 0x06A8 is 1704, and
    // 0xFE80 is -384.
    EXPECT_EQ(tree.nodes[0].x, fixedFromInt(1704));
    EXPECT_EQ(tree.nodes[0].y, fixedFromInt(-384));
    EXPECT_EQ(tree.nodes[0].dx, fixedFromInt(32));
    EXPECT_EQ(tree.nodes[0].dy, 0);
    expectXnodChildren(tree.nodes[0]);
  }
}

TEST(ExtendedReader, ZdbspGlSegBytes) {
  // XGLN: one subsector of zdbsp's MAP01 seg 0 and seg 1, then one of two segs, one of none and
  // one of a single seg, whose ends close each loop.
  const Bytes xglnSegs = cat({{0x54, 0x03, 0x00, 0x00, 0xCA, 0x00, 0x00, 0x00, 0x18, 0x02, 0x00},
                              {0x55, 0x03, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00},
                              {0x07, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x01},
                              {0x08, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00},
                              {0x09, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01}});
  // The header reads 845 own vertices, none new, then four subsectors of 2, 2, 0 and 1 segs, then
  // 5 segs. That gives first segs 0, 2, 4 and 4.
  const Bytes xgln = cat({signed4("XGLN"), u32s({845, 0, 4, 2, 2, 0, 1, 5}), xglnSegs,
                          u32s({1}), kXnodNode0});
  const LevelData level = levelWithVertices(845);
  Tree tree;
  Findings findings;
  ASSERT_EQ(readExtendedTree("SSECTORS", spanOf(xgln), level, &tree, &findings),
            ReadOutcome::Ok);
  ASSERT_EQ(tree.segs.size(), 5u);
  const TreeSeg& seg0 = tree.segs[0];
  EXPECT_EQ(seg0.v1, 852u);
  // Bytes 4 to 7 of a GL seg are the partner, so the end comes from the next seg of the subsector,
  // which starts at 853. Seg 1 is the last of its loop and ends at 852, where seg 0 starts.
  EXPECT_EQ(seg0.v2, 853u);
  EXPECT_EQ(seg0.partner, 202u);
  EXPECT_EQ(seg0.lineDef, 536u);
  EXPECT_EQ(tree.segs[1].v2, 852u);
  EXPECT_EQ(tree.segs[1].lineDef, kNoLineDef);
  EXPECT_EQ(tree.segs[1].partner, 15u);
  // 0xFFFE is still an ordinary linedef number; in the 16-bit field 0xFFFF alone means no linedef.
  EXPECT_EQ(tree.segs[2].lineDef, 0xFFFEu);
  EXPECT_EQ(tree.segs[2].partner, kNoPartner);
  EXPECT_EQ(tree.segs[2].side, 1);
  EXPECT_EQ(tree.segs[2].v2, 8u);
  EXPECT_EQ(tree.segs[3].v2, 7u);
  EXPECT_EQ(tree.segs[4].v1, 9u);
  // A lone seg is both first and last of its subsector, so it ends at its own start.
  EXPECT_EQ(tree.segs[4].v2, 9u);
  EXPECT_EQ(tree.subsectors[3].firstSeg, 4u);

  // XGL2: seg 0 of zdbsp's 65536-line grid, 32-bit linedef, no partner.
  const Bytes xgl2 = cat({signed4("XGL2"), u32s({0, 0, 1, 2, 2}),
                          {0xD4, 0x68, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xD4, 0x68, 0x00, 0x00,
                           0x00},
                          {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                           0x01},
                          u32s({0})});
  // The reader appends to the findings and does not clear them, so that is done here. The tree can
  // be reused as it is, since each of its arrays is resized to the new lump's counts; the empty
  // vertices below show that none of the 845 stay behind.
  findings.clear();
  ASSERT_EQ(readExtendedTree("ZNODES", spanOf(xgl2), level, &tree, &findings), ReadOutcome::Ok);
  EXPECT_EQ(tree.ownVertexCount, 0u);
  EXPECT_TRUE(tree.vertices.empty());
  ASSERT_EQ(tree.segs.size(), 2u);
  EXPECT_EQ(tree.segs[0].v1, 26836u);
  EXPECT_EQ(tree.segs[0].v2, 1u);
  EXPECT_EQ(tree.segs[0].partner, kNoPartner);
  EXPECT_EQ(tree.segs[0].lineDef, 26836u);
  EXPECT_EQ(tree.segs[1].partner, 0u);
  // With a 32-bit linedef field the marker is 0xFFFFFFFF, which is stored as it is read, without
  // the translation that XGLN's 0xFFFF needs.
  EXPECT_EQ(tree.segs[1].lineDef, kNoLineDef);
  EXPECT_EQ(tree.segs[1].side, 1);
}

TEST(ExtendedReader, ZdbspXgl3Bytes) {
  // An XGL3 node opens with four 32-bit values, 16 bytes where XNOD has 8. Skipping the first 8
  // bytes of the XNOD node keeps its boxes and children, 24 bytes, for a record of 40.
  const Bytes node0 = cat({{0x00, 0x80, 0xA8, 0x06, 0x00, 0x40, 0x80, 0xFE, 0x00, 0x00, 0x20, 0x00,
                            0x00, 0x00, 0x00, 0x00},
                           Bytes(kXnodNode0.begin() + 8, kXnodNode0.end())});
  const Bytes lump = cat({signed4("XGL3"), u32s({0, 1}),
                          {0x00, 0x80, 0xA0, 0x01, 0x00, 0x40, 0xB0, 0xFE}, u32s({3, 1, 0, 0, 1}),
                          {0x00, 0x00, 0x00, 0x00, 0xCA, 0x00, 0x00, 0x00, 0x18, 0x02, 0x00, 0x00,
                           0x00},
                          u32s({1}), node0});
  Tree tree;
  Findings findings;
  ASSERT_EQ(readExtendedTree("ZNODES", spanOf(lump), levelWithVertices(0), &tree, &findings),
            ReadOutcome::Ok);
  ASSERT_EQ(tree.vertices.size(), 1u);
  EXPECT_EQ(tree.vertices[0].x, 0x01A08000);  // 416.5
  EXPECT_EQ(tree.vertices[0].y, static_cast<Fixed>(0xFEB04000u));  // -335.75
  ASSERT_EQ(tree.nodes.size(), 1u);
  EXPECT_EQ(tree.nodes[0].x, 0x06A88000);  // 1704.5
  // The fraction counts upwards from the whole part, also below zero: 0xFE80 is -384 and 0x4000 is
  // a quarter, giving -383.75.
  EXPECT_EQ(tree.nodes[0].y, static_cast<Fixed>(0xFE804000u));  // -383.75
  EXPECT_EQ(tree.nodes[0].dx, fixedFromInt(32));
  EXPECT_EQ(tree.nodes[0].dy, 0);
  expectXnodChildren(tree.nodes[0]);
  EXPECT_EQ(tree.segs[0].lineDef, 536u);
}

// One lump that must be refused, with the complete text of the finding expected, lump name and
// format included. `what` just labels a failed check.
struct BadLump {
  const char* what;
  const char* lumpName;
  Bytes lump;
  const char* message;
};

TEST(ExtendedReader, BadLumpsAreRefusedByName) {
  // The seg records must all be present for the case with mismatched counts: the reader checks
  // that the segs fit before it compares 3000 + 80 with 3075, and would otherwise report an
  // overrun.
  const Bytes segs3075(3075 * 11, 0);
  // Each lump is well formed up to the fault it is meant to show, because the reader stops at the
  // first one. The largest counts need 64-bit arithmetic: 4294967295 * 8 = 34359738360, and twice
  // 4294967295 is 8589934590. In the ZNOD overrun the stream itself is whole; it ends before the
  // subsectors do, and the inflater leaves it to the decoder to name the section.
  const std::vector<BadLump> cases = {
      {"no signature", "NODES", cat({signed4("xNd4"), Bytes(20, 0)}),
       "NODES: no extended-node signature"},
      {"signature only", "NODES", signed4("XNOD"),
       "NODES: XNOD: the vertex header needs 8 bytes, 0 left"},
      {"vertex header cut", "NODES", cat({signed4("XNOD"), u32s({845})}),
       "NODES: XNOD: the vertex header needs 8 bytes, 4 left"},
      {"orgVerts above the level's", "NODES", cat({signed4("XNOD"), u32s({900, 0, 0, 0, 0})}),
       "NODES: XNOD: orgVerts 900 exceeds the level's 845 vertices"},
      {"new vertices overrun", "NODES", cat({signed4("XNOD"), u32s({845, 190}), Bytes(100, 0)}),
       "NODES: XNOD: 190 new vertices of 8 bytes need 1520 bytes, 100 left"},
      {"largest vertex count", "NODES", cat({signed4("XNOD"), u32s({0, 0xFFFFFFFF})}),
       "NODES: XNOD: 4294967295 new vertices of 8 bytes need 34359738360 bytes, 0 left"},
      {"subsector count cut", "NODES", cat({signed4("XNOD"), u32s({0, 0}), {1, 2}}),
       "NODES: XNOD: the subsector count needs 4 bytes, 2 left"},
      {"subsectors overrun", "NODES", cat({signed4("XNOD"), u32s({0, 0, 617}), Bytes(100, 0)}),
       "NODES: XNOD: 617 subsectors of 4 bytes need 2468 bytes, 100 left"},
      {"seg count missing", "SSECTORS", cat({signed4("XGLN"), u32s({0, 0, 1, 1})}),
       "SSECTORS: XGLN: the seg count needs 4 bytes, 0 left"},
      {"segs overrun", "ZNODES", cat({signed4("XGL2"), u32s({0, 0, 1, 4, 4}), Bytes(51, 0)}),
       "ZNODES: XGL2: 4 segs of 13 bytes need 52 bytes, 51 left"},
      {"counts short of the segs", "SSECTORS",
       cat({signed4("XGLN"), u32s({0, 0, 2, 3000, 80, 3075}), segs3075, u32s({0})}),
       "SSECTORS: XGLN: subsector seg counts add up to 3080, the segs number 3075"},
      {"counts past 32 bits", "NODES",
       cat({signed4("XNOD"), u32s({0, 0, 2, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0})}),
       "NODES: XNOD: subsector seg counts add up to 8589934590, the segs number 0"},
      {"node count missing", "NODES", cat({signed4("XNOD"), u32s({0, 0, 0, 0}), {7}}),
       "NODES: XNOD: the node count needs 4 bytes, 1 left"},
      {"nodes overrun", "NODES", cat({signed4("XNOD"), u32s({0, 0, 0, 0, 5}), Bytes(159, 0)}),
       "NODES: XNOD: 5 nodes of 32 bytes need 160 bytes, 159 left"},
      {"fixed nodes overrun", "ZNODES",
       cat({signed4("XGL3"), u32s({0, 0, 0, 0, 2}), Bytes(64, 0)}),
       "ZNODES: XGL3: 2 nodes of 40 bytes need 80 bytes, 64 left"},
      {"overrun inside a stream", "NODES",
       cat({signed4("ZNOD"), testing::zlibCompress(spanOf(cat({u32s({0, 0, 617}),
                                                                Bytes(100, 0)})))}),
       "NODES: ZNOD: 617 subsectors of 4 bytes need 2468 bytes, 100 left"},
      {"no stream", "NODES", signed4("ZNOD"), "NODES: ZNOD: the zlib stream is damaged"},
  };
  // 845 is also the orgVerts of the cases that go on to later faults: a count equal to the level's
  // is accepted, while 900 is refused.
  const LevelData level = levelWithVertices(845);
  for (const BadLump& c : cases) {
    Tree tree;
    Findings findings;
    EXPECT_EQ(readExtendedTree(c.lumpName, spanOf(c.lump), level, &tree, &findings),
              ReadOutcome::Invalid)
        << c.what;
    // An error ends the decoding, so exactly one finding is expected. The assertion also guards
    // the indexing of findings[0] below.
    ASSERT_EQ(findings.size(), 1u) << c.what;
    EXPECT_EQ(findings[0].severity, Severity::Error) << c.what;
    EXPECT_EQ(findings[0].message, c.message) << c.what;
  }
}

TEST(ExtendedReader, DamagedAndOversizedStreams) {
  const Tree tree = testing::sampleTree({.subsectors = 40, .gl = true});
  const Bytes good = testing::encodeExtended(tree, TreeFormat::Zgln);
  Bytes flipped = good;
  // XOR with a nonzero value is certain to change the byte, and the middle of the lump lies well
  // behind the signature.
  flipped[good.size() / 2] ^= 0x5A;
  // A zlib stream ends with a four-byte checksum, so dropping five bytes removes that and the last
  // byte of the compressed data.
  const Bytes cut(good.begin(), good.end() - 5);
  // Counts that claim 4 MiB of new vertices, all zeros: far more than 8
  // times their compressed size, an inflated lump past the limit.
  Bytes zeros(4 << 20, 0);
  // Bytes 4 to 7 are the second header field, low byte first: 0x00080000 = 524288 vertices of 8
  // bytes, or 4194304 bytes. That takes the needed size past the limit, so the reader asks the
  // inflater for one byte more than the limit and gets TooLarge.
  zeros[4] = 0x00, zeros[5] = 0x00, zeros[6] = 0x08, zeros[7] = 0x00;  // newVerts 2^19
  const Bytes bomb = cat({signed4("ZGLN"), testing::zlibCompress(spanOf(zeros))});
  // The limit depends on the size of the compressed body, which the reader takes without the
  // four-byte signature.
  const std::string limit = std::to_string(inflateLimitFor(bomb.size() - 4));
  struct Case {
    const char* what;
    const Bytes& lump;
    std::string message;
  };
  const Case cases[] = {
      {"flipped byte", flipped, "ZNODES: ZGLN: the zlib stream is damaged"},
      {"cut short", cut, "ZNODES: ZGLN: the zlib stream is damaged"},
      {"bomb", bomb, "ZNODES: ZGLN: the zlib stream inflates to more than " + limit + " bytes"},
  };
  // The level's 12 vertices play no part here: inflating fails before orgVerts is read and
  // compared with them.
  for (const Case& c : cases) {
    Tree decoded;
    Findings findings;
    EXPECT_EQ(readExtendedTree("ZNODES", spanOf(c.lump), levelWithVertices(12), &decoded,
                               &findings),
              ReadOutcome::Invalid)
        << c.what;
    ASSERT_EQ(findings.size(), 1u) << c.what;
    EXPECT_EQ(findings[0].message, c.message) << c.what;
  }
}

// A stream that goes on past the tree is inflated only as far as the
// tree's counts reach, whatever it holds after; junk after the end of the
// stream is said too.  Both are warnings, found again when a lump is read
// a second time (a thread inflates a lump once).
TEST(ExtendedReader, AStreamIsInflatedAsFarAsTheTreeReaches) {
  const Tree tree = testing::sampleTree({.subsectors = 40, .gl = true});
  const Bytes plain = testing::encodeExtended(tree, TreeFormat::Xgln);
  // XGLN and ZGLN share one record layout, so the plain body without its signature can be
  // compressed again under ZGLN.
  const Bytes body(plain.begin() + 4, plain.end());
  const Bytes junk(64 << 20, 0);
  // The 64 MiB of zeros exceed the 4096 bytes inflated past the nodes, so the stream has not ended
  // when the reader stops. It warns and trims the output to the tree, which avoids a second
  // warning about bytes after the nodes.
  const Bytes longer = cat({signed4("ZGLN"), testing::zlibCompress(spanOf(cat({body, junk})))});
  // These five bytes are inside the stream and within the margin, so the inflater reaches the end
  // and the decoder reports them with their exact number, as in an uncompressed lump.
  const Bytes padded = cat({signed4("ZGLN"), testing::zlibCompress(spanOf(cat({body, Bytes(5, 0)})))});
  // These three bytes are outside the stream: the inflater counts them and the decoder does not
  // see them.
  const Bytes trailing = cat({signed4("ZGLN"), testing::zlibCompress(spanOf(body)), Bytes{1, 2, 3}});
  struct Case {
    const Bytes& lump;
    std::string warning;
  } cases[] = {
      {longer, "ZNODES: ZGLN: the zlib stream goes on past the nodes; it was inflated no further"},
      {padded, "ZNODES: ZGLN: 5 bytes follow the nodes"},
      {trailing, "ZNODES: ZGLN: 3 bytes follow the end of the zlib stream"},
  };
  LevelData level = levelWithVertices(0);
  level.ownVertices.assign(tree.vertices.begin(), tree.vertices.begin() + tree.ownVertexCount);
  for (const Case& c : cases) {
    // The second pass finds the same body in the thread's kept lump and does not inflate it. The
    // warning must come back all the same, from the findings stored with it.
    for (int time = 0; time < 2; ++time) {
      SCOPED_TRACE(c.warning);
      Tree decoded;
      Findings findings;
      ASSERT_EQ(readExtendedTree("ZNODES", spanOf(c.lump), level, &decoded, &findings),
                ReadOutcome::Ok);
      ASSERT_EQ(findings.size(), 1u);
      EXPECT_EQ(findings[0].severity, Severity::Warning);
      EXPECT_EQ(findings[0].message, c.warning);
      // These two fields describe the lump rather than the tree and differ from the sample's, so
      // they are levelled before the rest is compared.
      decoded.format = tree.format;
      decoded.lumpBytes = tree.lumpBytes;
      EXPECT_EQ(testing::treeDifference(decoded, tree), "");
    }
  }
}

// Tries every length short of the whole lump. Below four bytes the signature is missing; after
// that a plain lump always lacks part of a section header or of its records, as the nodes come
// last.
TEST(ExtendedReader, LumpsCutAnywhereAreRefused) {
  for (TreeFormat format : {TreeFormat::Xnod, TreeFormat::Xgln, TreeFormat::Xgl3,
                            TreeFormat::Zgl2}) {
    const Tree tree = testing::sampleTree(
        {.subsectors = 5, .newVertices = 3, .gl = isGl(format), .seed = 3});
    const Bytes lump = testing::encodeExtended(tree, format);
    // Exactly as many vertices as the sample's orgVerts, so that the count is accepted and the cut
    // is what gets reported. Their coordinates need not match, since no tree is compared.
    const LevelData level = levelWithVertices(tree.ownVertexCount);
    for (size_t size = 0; size < lump.size(); ++size) {
      Tree decoded;
      Findings findings;
      // For ZGL2 even a cut within the final checksum must be noticed. The reader asks for up to
      // 4096 bytes past the nodes, which takes the inflater on to the missing end of the stream.
      const ByteSpan cut(lump.data(), size);
      EXPECT_EQ(readExtendedTree("NODES", cut, level, &decoded, &findings), ReadOutcome::Invalid)
          << formatName(format) << " cut to " << size;
      EXPECT_EQ(findings.size(), 1u) << formatName(format) << " cut to " << size;
    }
  }
}

TEST(ExtendedReader, BytesAfterTheNodesAreAWarning) {
  const Tree tree = testing::sampleTree({.subsectors = 3, .gl = false});
  const Bytes lump = cat({testing::encodeExtended(tree, TreeFormat::Xnod), {0, 0, 0}});
  Tree decoded;
  Findings findings;
  // The level must have at least the sample's ownVertexCount vertices, or orgVerts would be
  // refused before the nodes are reached.
  ASSERT_EQ(readExtendedTree("NODES", spanOf(lump), levelWithVertices(12), &decoded, &findings),
            ReadOutcome::Ok);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].severity, Severity::Warning);
  EXPECT_EQ(findings[0].message, "NODES: XNOD: 3 bytes follow the nodes");
  // Three subsectors as the leaves of a binary tree need two nodes, so the extra bytes cost none
  // of them.
  EXPECT_EQ(decoded.nodes.size(), 2u);
  // lumpBytes is the stored size of the whole lump, with the three bytes after the nodes included.
  EXPECT_EQ(decoded.lumpBytes, lump.size());
}

}  // namespace
}  // namespace varnek::tree
