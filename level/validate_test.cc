/*
 * Drives Level::isValid and Level::checkLineReferences over a small level built in memory. Each
 * table case takes a fresh Fixture, whose records and counts agree, breaks something in it, and
 * then looks at the returned verdict and at the text on the error stream. The first table pins the
 * wording and the order of the messages. The second makes sure that a lone fault is noticed by the
 * quick pass and then told exactly once by the detailed one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "level/level.h"
#include "testing/capture.h"

namespace varnek {
namespace {

using testing::CapturedOutput;

// A valid level held in memory: 3 vertices, 10 sidedefs, 2 sectors, 4 segs,
// 5 subsectors, 7 nodes.
struct Fixture {
  // Must stay declared before level: members are built in declaration order, and level's
  // initializer uses captured.output.
  CapturedOutput captured;
  // With a null WAD the load returns at once and leaves the slots empty, for the constructor to
  // fill by hand.
  Level level{nullptr, "MAP01", captured.output};

  // Records and slot counts are set in pairs. The checks loop over the vectors but compare indices
  // with the counts, so changing one without the other would test a level that contradicts itself.
  Fixture() {
    level.slots[kVertexesSlot].count = 3;
    level.sideDefs.assign(10, SideDef{1});
    level.slots[kSideDefsSlot].count = 10;
    level.slots[kSectorsSlot].count = 2;
    LineDef line;
    line.start = 0;
    line.end = 1;
    // Both lines use sidedef 0 on the right and none on the left, so sidedefs 1 to 9 are
    // unreferenced; the sector cases below depend on this.
    line.sideDef[0] = 0;
    line.sideDef[1] = 0xFFFF;
    level.lineDefs.assign(2, line);
    level.slots[kLineDefsSlot].count = 2;
    level.segs.assign(4, Seg{0, 1, 0});
    level.slots[kSegsSlot].count = 4;
    level.subSectors.assign(5, SubSector{1, 0});
    level.slots[kSubSectorsSlot].count = 5;
    Node node;
    node.dx = 1;
    // The top bit marks a subsector, so these are subsectors 0 and 1. No child names a node, which
    // lets setNodeCount shrink the array without adding child faults.
    node.child[0] = 0x8000;
    node.child[1] = 0x8001;
    level.nodes.assign(7, node);
    level.slots[kNodesSlot].count = 7;
  }
  void setNodeCount(uint32_t count) {
    level.nodes.resize(count);
    level.slots[kNodesSlot].count = count;
  }
};

TEST(Validation, FindingsInTheirOrder) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> change;
    const char* findings;
  };
  // In the overflow case 3 + 0xFFFF is 65538 in 32 bits, past the 4 segs; a 16-bit sum would wrap
  // to 2 and pass.
  const Case cases[] = {
      {"valid", [](Fixture&) {}, ""},
      {"line with everything out of range",
       [](Fixture& f) {
         f.level.lineDefs[1].start = 3;
         f.level.lineDefs[1].end = 9;
         f.level.lineDefs[1].sideDef[0] = 11;
         f.level.lineDefs[1].sideDef[1] = 10;
       },
       "LINEDEFS[1].start vertex is invalid (3/3)\n"
       "LINEDEFS[1].end vertex is invalid (9/3)\n"
       "LINEDEFS[1].sideDef[left] is invalid (10/10)\n"
       "LINEDEFS[1].sideDef[right] is invalid (11/10)\n"},
      {"no left side is fine", [](Fixture& f) { f.level.lineDefs[0].sideDef[1] = 0xFFFF; }, ""},
      {"unreferenced sidedef with a bad sector", [](Fixture& f) { f.level.sideDefs[5].sector = 2; },
       ""},
      {"referenced sidedef with a bad sector",
       [](Fixture& f) {
         f.level.sideDefs[5].sector = 2;
         // This reference is what makes the bad sector count; the case before has the same sector
         // and stays silent.
         f.level.lineDefs[0].sideDef[1] = 5;
       },
       "SIDEDEFS[5].sector is invalid (2/2)\n"},
      {"zero-length seg out of range",
       [](Fixture& f) {
         f.level.segs[2] = Seg{5, 5, 2};
       },
       "SEGS[2].start m_Vertex is invalid (5/3)\n"
       "SEGS[2].end m_Vertex is invalid (5/3)\n"
       "SEGS[2].lineDef is invalid (2/2)\n"
       "SEGS[2] is zero length\n"},
      {"subsector starting at the seg count", [](Fixture& f) { f.level.subSectors[3] = {0, 4}; },
       "SSECTORS[3].first is invalid (4/4)\n"},
      {"subsector one seg too long", [](Fixture& f) { f.level.subSectors[0] = {5, 0}; },
       "SSECTORS[0].num is invalid (5/4)\n"},
      {"subsector whose end overflows 16 bits", [](Fixture& f) { f.level.subSectors[0] = {0xFFFF, 3}; },
       "SSECTORS[0].num is invalid (65535/4)\n"},
      {"child references out of range",
       [](Fixture& f) {
         // 0x8005 is subsector 5 of 5 once the top bit is masked off, while the plain 7 is looked
         // up among 7 nodes, whose last index is 6.
         f.level.nodes[4].child[0] = 0x8005;
         f.level.nodes[4].child[1] = 7;
       },
       "NODES[4].child[0] is invalid (0x8000 | 5/5)\n"
       "NODES[4].child[1] is invalid (7/7)\n"},
      {"zero direction, children still checked",
       [](Fixture& f) {
         f.level.nodes[2].dx = 0;
         f.level.nodes[2].dy = 0;
         f.level.nodes[2].child[1] = 9;
       },
       "NODES[2] is invalid (dx == dy == 0)\n"
       "NODES[2].child[1] is invalid (9/7)\n"},
      {"a node referring to itself passes", [](Fixture& f) { f.level.nodes[3].child[0] = 3; }, ""},
      {"one node", [](Fixture& f) {
         f.setNodeCount(1);
         // The node count fault does not end the checks: index 1 is still compared with the single
         // node left.
         f.level.nodes[0].child[1] = 1;
       },
       "NODES structure is invalid\n"
       "NODES[0].child[1] is invalid (1/1)\n"},
      {"no node", [](Fixture& f) { f.setNodeCount(0); }, "NODES structure is invalid\n"},
  };
  for (const Case& c : cases) {
    Fixture fixture;
    c.change(fixture);
    EXPECT_EQ(fixture.level.isValid(fixture.captured.output), c.findings[0] == '\0') << c.what;
    EXPECT_EQ(fixture.captured.sync().err, c.findings) << c.what;
  }
}

// One fault at a time, each caught on its own: none may slip through the
// one pass that clears valid levels.
TEST(Validation, EachCheckAloneFails) {
  // Each change must trip one check alone. The subsector {4, 1} starts in range but ends at 1 + 4
  // = 5 of 4 segs, and sidedef 0 is reported once although both lines use it.
  const std::function<void(Fixture&)> changes[] = {
      [](Fixture& f) { f.level.lineDefs[1].start = 3; },
      [](Fixture& f) { f.level.lineDefs[1].end = 3; },
      [](Fixture& f) { f.level.lineDefs[1].sideDef[0] = 10; },
      [](Fixture& f) { f.level.lineDefs[1].sideDef[1] = 10; },
      [](Fixture& f) { f.level.sideDefs[0].sector = 2; },
      [](Fixture& f) { f.level.segs[3].start = 3; },
      [](Fixture& f) { f.level.segs[3].end = 3; },
      [](Fixture& f) { f.level.segs[3].lineDef = 2; },
      [](Fixture& f) { f.level.segs[3] = Seg{1, 1, 0}; },
      [](Fixture& f) { f.level.subSectors[4] = {0, 4}; },
      [](Fixture& f) { f.level.subSectors[4] = {4, 1}; },
      [](Fixture& f) { f.level.nodes[6].dx = 0; },
      [](Fixture& f) { f.level.nodes[6].child[0] = 0x8005; },
      [](Fixture& f) { f.level.nodes[6].child[1] = 7; },
      [](Fixture& f) { f.setNodeCount(1); },
  };
  int index = 0;
  for (const auto& change : changes) {
    Fixture fixture;
    change(fixture);
    EXPECT_FALSE(fixture.level.isValid(fixture.captured.output)) << index;
    const std::string findings = fixture.captured.sync().err;
    // Each message ends in one newline, so newlines count findings.
    EXPECT_EQ(std::count(findings.begin(), findings.end(), '\n'), 1) << index << ": " << findings;
    ++index;
  }
}

TEST(Validation, EveryGroupRunsAfterAFault) {
  Fixture fixture;
  fixture.level.lineDefs[0].start = 7;
  fixture.level.segs[0].lineDef = 9;
  fixture.setNodeCount(1);
  EXPECT_FALSE(fixture.level.isValid(fixture.captured.output));
  EXPECT_EQ(fixture.captured.sync().err,
            "LINEDEFS[0].start vertex is invalid (7/3)\n"
            "SEGS[0].lineDef is invalid (9/2)\n"
            "NODES structure is invalid\n");
}

TEST(CheckLineReferences, AgreesWithTheLineAndSideChecks) {
  Fixture fixture;
  EXPECT_TRUE(fixture.level.checkLineReferences());
  fixture.level.sideDefs[0].sector = 2;
  EXPECT_FALSE(fixture.level.checkLineReferences());
  // Back in range, so that the next false can come from the line's end vertex alone.
  fixture.level.sideDefs[0].sector = 0;
  fixture.level.lineDefs[1].end = 3;
  EXPECT_FALSE(fixture.level.checkLineReferences());
  EXPECT_EQ(fixture.captured.sync().err, "");
}

}  // namespace
}  // namespace varnek
