// The vanilla reader: encoded trees come back field for field, one record of
// each lump decodes to the values its bytes hold, and a lump that is not a
// whole number of records is refused by name.
#include "tree/vanilla_reader.h"

#include <gtest/gtest.h>

#include "testing/node_encoders.h"

namespace varnek::tree {
namespace {

using testing::Bytes;

// Builds a level whose lumps encode the given tree; all its vertices become the level's own, as
// vanilla segs can refer to no others.
LevelData levelOf(const Tree& tree) {
  LevelData level;
  level.name = "MAP01";
  level.ownVertices = tree.vertices;
  level.segs = {true, testing::encodeVanillaSegs(tree)};
  level.ssectors = {true, testing::encodeVanillaSubsectors(tree)};
  level.nodes = {true, testing::encodeVanillaNodes(tree)};
  return level;
}

TEST(VanillaReader, EncodedTreesComeBack) {
  // From 257 subsectors on, the highest subsector number is 256 or more and no longer fits in one
  // byte.
  for (uint32_t subsectors : {1u, 2u, 7u, 256u, 257u, 300u, 600u}) {
    testing::SampleTreeShape shape;
    shape.subsectors = subsectors;
    shape.ownVertices = 40;
    // The reader counts every vertex as the level's own, so an added one would make ownVertexCount
    // differ from the expected tree.
    shape.newVertices = 0;
    shape.seed = subsectors;
    Tree expected = testing::sampleTree(shape);
    const LevelData level = levelOf(expected);
    expected.lumpBytes = level.segs.bytes.size() + level.ssectors.bytes.size() +
                         level.nodes.bytes.size();

    Tree tree;
    Findings findings;
    ASSERT_EQ(readVanillaTree(level, &tree, &findings), ReadOutcome::Ok);
    EXPECT_TRUE(findings.empty());
    EXPECT_EQ(testing::treeDifference(tree, expected), "") << subsectors << " subsectors";
  }
}

TEST(VanillaReader, RecordsDecodeAsStored) {
  LevelData level;
  level.ownVertices = {{fixedFromInt(1), fixedFromInt(2)}, {fixedFromInt(-3), fixedFromInt(4)}};
  // v1 0x1234, v2 0xFFFF, angle, linedef 0xFFFF, side 1, offset
  level.segs.bytes = {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x40, 0xFF, 0xFF, 0x01, 0x00, 0x10, 0x00};
  level.ssectors.bytes = {0x03, 0x00, 0x05, 0x01};  // 3 segs from 0x0105
  level.nodes.bytes = {0xA8, 0x06, 0x80, 0xFE, 0x20, 0x00, 0x00, 0x80,  // (1704,-384) (32,-32768)
                       0x80, 0xFE, 0x20, 0xFE, 0x00, 0x05, 0x60, 0x05,  // box 0
                       0xB0, 0xFE, 0x80, 0xFE, 0x00, 0x05, 0x60, 0x05,  // box 1
                       0xFF, 0x7F, 0x01, 0x80};  // node 32767, subsector 1
  Tree tree;
  Findings findings;
  // The seg's vertices, first seg 0x0105 and child node 32767 all point past the arrays of this
  // tiny tree, yet the outcome is Ok: the reader checks sizes, not ranges.
  ASSERT_EQ(readVanillaTree(level, &tree, &findings), ReadOutcome::Ok);

  EXPECT_EQ(tree.format, TreeFormat::Vanilla);
  EXPECT_EQ(tree.ownVertexCount, 2u);
  ASSERT_EQ(tree.vertices.size(), 2u);
  EXPECT_EQ(tree.vertices[1].x, fixedFromInt(-3));
  EXPECT_EQ(tree.lumpBytes, 12u + 4u + 28u);

  ASSERT_EQ(tree.segs.size(), 1u);
  EXPECT_EQ(tree.segs[0].v1, 0x1234u);
  // Two 0xFF bytes must widen to 65535, not be sign-extended to a 32-bit -1.
  EXPECT_EQ(tree.segs[0].v2, 0xFFFFu);
  EXPECT_EQ(tree.segs[0].lineDef, 0xFFFFu);  // as stored: a vanilla seg is never a miniseg
  EXPECT_EQ(tree.segs[0].side, 1);
  EXPECT_EQ(tree.segs[0].partner, kNoPartner);

  ASSERT_EQ(tree.subsectors.size(), 1u);
  EXPECT_EQ(tree.subsectors[0].segCount, 3u);
  EXPECT_EQ(tree.subsectors[0].firstSeg, 0x105u);

  ASSERT_EQ(tree.nodes.size(), 1u);
  const TreeNode& node = tree.nodes[0];
  EXPECT_EQ(node.x, fixedFromInt(1704));
  EXPECT_EQ(node.y, fixedFromInt(-384));
  EXPECT_EQ(node.dx, fixedFromInt(32));
  // -32768 is the lowest 16-bit value, and shifted left by 16 it becomes the lowest Fixed, bit
  // pattern 0x80000000.
  EXPECT_EQ(node.dy, fixedFromInt(-32768));
  EXPECT_EQ((node.child[0]), (Child{32767, false}));
  // 0x8001 has bit 15 set, so the mark is removed and the number left is 1.
  EXPECT_EQ((node.child[1]), (Child{1, true}));
}

TEST(VanillaReader, SidesOutsideAByteStayInvalid) {
  struct Case {
    uint16_t stored;
    uint8_t side;
  };
  // 0x100 has a zero low byte, so a reader that kept only that byte would report it as the front
  // side; 2 fits in a byte and comes through unchanged.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {0x100, 0xFF}, {0xFFFF, 0xFF}};
  for (const Case& c : cases) {
    LevelData level;
    level.segs.bytes = Bytes(12, 0);
    level.segs.bytes[8] = static_cast<uint8_t>(c.stored);
    level.segs.bytes[9] = static_cast<uint8_t>(c.stored >> 8);
    Tree tree;
    Findings findings;
    // ASSERT ends the test on failure, before segs[0] is read from a vector that may be empty.
    ASSERT_EQ(readVanillaTree(level, &tree, &findings), ReadOutcome::Ok);
    EXPECT_EQ(tree.segs[0].side, c.side) << c.stored;
  }
}

TEST(VanillaReader, PartRecordsAreRefused) {
  struct Case {
    size_t segs, ssectors, nodes;
    std::vector<std::string> messages;
  };
  // Each of the first three cases spoils one lump: 13 is one seg record and a byte, 1000 is 35
  // node records and 20 bytes. The last spoils all three and expects one finding per lump, in the
  // order SEGS, SSECTORS, NODES.
  const std::vector<Case> cases = {
      {13, 4, 28, {"SEGS: 12-byte records: 13 bytes is not a whole number of records"}},
      {12, 6, 28, {"SSECTORS: 4-byte records: 6 bytes is not a whole number of records"}},
      {12, 4, 1000, {"NODES: 28-byte records: 1000 bytes is not a whole number of records"}},
      {11, 3, 27,
       {"SEGS: 12-byte records: 11 bytes is not a whole number of records",
        "SSECTORS: 4-byte records: 3 bytes is not a whole number of records",
        "NODES: 28-byte records: 27 bytes is not a whole number of records"}},
  };
  for (const Case& c : cases) {
    LevelData level;
    level.segs = {true, Bytes(c.segs, 0)};
    level.ssectors = {true, Bytes(c.ssectors, 0)};
    level.nodes = {true, Bytes(c.nodes, 0)};
    Tree tree;
    Findings findings;
    EXPECT_EQ(readVanillaTree(level, &tree, &findings), ReadOutcome::Invalid);
    ASSERT_EQ(findings.size(), c.messages.size());
    for (size_t i = 0; i < findings.size(); ++i) {
      EXPECT_EQ(findings[i].severity, Severity::Error);
      EXPECT_EQ(findings[i].message, c.messages[i]);
    }
    // Even where two of the lumps have whole records, none of their data is left in the tree.
    EXPECT_TRUE(tree.nodes.empty() && tree.segs.empty() && tree.subsectors.empty());
  }
}

TEST(VanillaReader, EmptyLumpsGiveAnEmptyTree) {
  LevelData level;
  // The lumps are present but hold no bytes, and zero bytes count as zero whole records.
  level.segs.present = level.ssectors.present = level.nodes.present = true;
  Tree tree;
  Findings findings;
  ASSERT_EQ(readVanillaTree(level, &tree, &findings), ReadOutcome::Ok);
  EXPECT_TRUE(findings.empty());
  EXPECT_TRUE(tree.nodes.empty() && tree.segs.empty() && tree.subsectors.empty());
  EXPECT_EQ(tree.lumpBytes, 0u);
}

}  // namespace
}  // namespace varnek::tree
