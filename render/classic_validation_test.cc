/*
 * Checks level validation through classicValid, both its result and the text it leaves on standard
 * error. Small hand-made levels pin the exact wording and order of the findings, wide levels put
 * every kind of fault at every index, and random levels are judged against a second, plain set of
 * checks. The tests build a valid level, change it, validate it once and sync the capture before
 * reading it. Record vectors and slot counts are set separately, and references are judged against
 * the counts.
 */
#include "render/classic_validation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "tree/classic_level.h"
#include "testing/capture.h"

namespace varnek {
namespace {

using testing::CapturedOutput;

// A valid level held in memory: 3 vertices, 10 sidedefs, 2 sectors, 4 segs,
// 5 subsectors, 7 nodes.
struct Fixture {
  CapturedOutput captured;
  Level level{nullptr, "MAP01"};

  Fixture() {
    // Vertices and sectors are given as counts alone, without records, since the checks need only
    // the bound that references to them must stay below.
    level.slot(LumpRole::Vertexes).count = 3;
    level.sideDefs.assign(10, SideDef{1});
    level.slot(LumpRole::SideDefs).count = 10;
    level.slot(LumpRole::Sectors).count = 2;
    LineDef line;
    line.start = 0;
    line.end = 1;
    line.sideDef[0] = 0;
    // 0xFFFF stands for no side, so these lines have only their right one.
    line.sideDef[1] = 0xFFFF;
    level.lineDefs.assign(2, line);
    level.slot(LumpRole::LineDefs).count = 2;
    level.segs.assign(4, Seg{0, 1, 0});
    level.slot(LumpRole::Segs).count = 4;
    // The length comes first and the first seg second: one seg, starting at seg 0.
    level.subSectors.assign(5, SubSector{1, 0});
    level.slot(LumpRole::SSectors).count = 5;
    Node node;
    node.dx = 1;
    // Both children are subsectors, 0 and 1, so the nodes stay valid in themselves when
    // setNodeCount shrinks the level to one.
    node.child[0] = 0x8000;
    node.child[1] = 0x8001;
    level.nodes.assign(7, node);
    level.slot(LumpRole::Nodes).count = 7;
  }
  // Resizes the records and sets the count together, so that a test of the node count does not
  // also make the two disagree.
  void setNodeCount(uint32_t count) {
    level.nodes.resize(count);
    level.slot(LumpRole::Nodes).count = count;
  }
};

TEST(Validation, FindingsInTheirOrder) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> change;
    const char* findings;
  };
  const Case cases[] = {
      {"valid", [](Fixture&) {}, ""},
      {"line with everything out of range",
       [](Fixture& f) {
         // The four values are chosen to tell the findings apart: 3 is the first vertex past the
         // end, and the sides differ so that the text shows index 1 reported as left, ahead of
         // index 0 as right.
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
         // Both lines use sidedef 0 only, so nothing leads to sidedef 5 until a line's left side
         // is set to it. Its sector is then reported: 2 is one past the last of 2 sectors.
         f.level.sideDefs[5].sector = 2;
         f.level.lineDefs[0].sideDef[1] = 5;
       },
       "SIDEDEFS[5].sector is invalid (2/2)\n"},
      {"zero-length seg out of range",
       [](Fixture& f) {
         // Start, end and line are all out of range, and the equal ends are still reported on top,
         // last.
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
         // Each child is judged by its own bound: with the top bit set, 5 against 5 subsectors;
         // without it, 7 against 7 nodes.
         f.level.nodes[4].child[0] = 0x8005;
         f.level.nodes[4].child[1] = 7;
       },
       "NODES[4].child[0] is invalid (0x8000 | 5/5)\n"
       "NODES[4].child[1] is invalid (7/7)\n"},
      {"zero direction, children still checked",
       [](Fixture& f) {
         // The missing direction must not end the checks of this node: child 9 is reported as
         // well.
         f.level.nodes[2].dx = 0;
         f.level.nodes[2].dy = 0;
         f.level.nodes[2].child[1] = 9;
       },
       "NODES[2] is invalid (dx == dy == 0)\n"
       "NODES[2].child[1] is invalid (9/7)\n"},
      {"a node referring to itself passes", [](Fixture& f) { f.level.nodes[3].child[0] = 3; }, ""},
      {"one node", [](Fixture& f) {
         // A single node breaks the structure rule, yet its children are still checked, and node 1
         // does not exist when the count is 1.
         f.setNodeCount(1);
         f.level.nodes[0].child[1] = 1;
       },
       "NODES structure is invalid\n"
       "NODES[0].child[1] is invalid (1/1)\n"},
      {"no node", [](Fixture& f) { f.setNodeCount(0); }, "NODES structure is invalid\n"},
  };
  for (const Case& c : cases) {
    Fixture fixture;
    c.change(fixture);
    // A case without findings is a valid level, so the expected result follows from the expected
    // text and the two cannot disagree in the table.
    EXPECT_EQ(classicValid(fixture.level, fixture.captured.output), c.findings[0] == '\0') << c.what;
    EXPECT_EQ(fixture.captured.sync().err, c.findings) << c.what;
  }
}

// One fault at a time, each caught on its own: none may slip through the
// one pass that clears valid levels.
TEST(Validation, EachCheckAloneFails) {
  // Out-of-range values sit just past their bound, such as vertex 3 of 3 or a subsector of 4 segs
  // from seg 1, where a check that is off by one would let them pass.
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
    EXPECT_FALSE(classicValid(fixture.level, fixture.captured.output)) << index;
    const std::string findings = fixture.captured.sync().err;
    // One line break means one finding. Sidedef 0 is shared by both lines of the fixture, so its
    // bad sector must be reported once and not once per line.
    EXPECT_EQ(std::count(findings.begin(), findings.end(), '\n'), 1) << index << ": " << findings;
    ++index;
  }
}

// Faults in the lines, the segs and the nodes of one level: an early fault must not stop the later
// groups, and the findings come in that order.
TEST(Validation, EveryGroupRunsAfterAFault) {
  Fixture fixture;
  fixture.level.lineDefs[0].start = 7;
  fixture.level.segs[0].lineDef = 9;
  fixture.setNodeCount(1);
  EXPECT_FALSE(classicValid(fixture.level, fixture.captured.output));
  EXPECT_EQ(fixture.captured.sync().err,
            "LINEDEFS[0].start vertex is invalid (7/3)\n"
            "SEGS[0].lineDef is invalid (9/2)\n"
            "NODES structure is invalid\n");
}

// A valid level of `size` records of each kind (the vectorised checks take
// records in blocks of 4 to 32, the rest one by one), every reference at
// its largest valid value somewhere.
struct WideLevel {
  CapturedOutput captured;
  Level level{nullptr, "MAP01"};

  explicit WideLevel(uint32_t size) {
    const uint16_t last = static_cast<uint16_t>(size - 1);
    for (LumpRole role : {LumpRole::Vertexes, LumpRole::SideDefs, LumpRole::Sectors, LumpRole::LineDefs, LumpRole::Segs,
                     LumpRole::SSectors, LumpRole::Nodes}) {
      level.slot(role).count = size;
    }
    level.lineDefs.resize(size);
    level.sideDefs.resize(size);
    level.segs.resize(size);
    level.subSectors.resize(size);
    level.nodes.resize(size);
    for (uint32_t i = 0; i < size; ++i) {
      const uint16_t k = static_cast<uint16_t>(i);
      // Counts down while k counts up, so the largest valid index is met at the first record
      // through this one and at the last through k.
      const uint16_t other = static_cast<uint16_t>(last - k);
      LineDef& line = level.lineDefs[i];
      line.start = k;
      line.end = other;
      // Fields outside the checks are filled with ones: if a check read a neighbouring field by
      // mistake, these values would be out of range and this valid level would fail.
      line.flags = line.type = line.tag = 0xFFFF;
      // Taken over all lines, the right sides reach every sidedef, so a bad sector at any index is
      // referenced and has to be reported.
      line.sideDef[0] = other;
      line.sideDef[1] = i % 2 == 0 ? 0xFFFF : k;
      line.special = 0xFF;
      level.sideDefs[i].sector = other;
      // The end is the next vertex, wrapping to 0 after the last. This needs a size of at least 2;
      // with 1 the seg would start and end at the same vertex.
      level.segs[i] = Seg{k, static_cast<uint16_t>((i + 1) % size), other};
      // Subsector i: segs i .. size - 1, or none.
      level.subSectors[i] = SubSector{static_cast<uint16_t>(i % 3 == 0 ? 0 : size - i), k};
      Node& node = level.nodes[i];
      node.x = node.y = -1;
      // Exactly one of dx and dy is nonzero, in turn: (0, -1) for even nodes and (1, 0) for odd
      // ones. A check that looked at only one of them would reject half of the nodes.
      node.dx = static_cast<int16_t>(i % 2);
      node.dy = static_cast<int16_t>(i % 2 == 0 ? -1 : 0);
      std::fill(&node.bbox[0][0], &node.bbox[0][0] + 16, uint8_t{0xFF});
      node.child[0] = other;
      // Even nodes refer to the last subsector, the largest valid number under the bit, and odd
      // ones to their own index.
      node.child[1] = static_cast<uint16_t>(kSubSectorBit | (i % 2 == 0 ? last : k));
    }
  }
};

// Every fault at every index of levels whose sizes fill whole blocks of
// the vectorised checks, or blocks and a part: each is found and named,
// and the rest of the level stays clean.
TEST(Validation, EachFaultAtEveryIndex) {
  struct Fault {
    const char* what;
    std::function<void(Level&, uint32_t)> make;
    const char* finding;  // printf format of the index
  };
  const Fault faults[] = {
      {"line start", [](Level& l, uint32_t i) { l.lineDefs[i].start = 0xFFFF; },
       "LINEDEFS[%u].start vertex is invalid"},
      {"line end",
       [](Level& l, uint32_t i) { l.lineDefs[i].end = static_cast<uint16_t>(l.lineDefs.size()); },
       "LINEDEFS[%u].end vertex is invalid"},
      {"right side", [](Level& l, uint32_t i) { l.lineDefs[i].sideDef[0] = 0xFFFE; },
       "LINEDEFS[%u].sideDef[right] is invalid"},
      {"left side",
       [](Level& l, uint32_t i) {
         // The sizes here are at most 96, so a count fits 16 bits and serves as the smallest index
         // out of range.
         l.lineDefs[i].sideDef[1] = static_cast<uint16_t>(l.sideDefs.size());
       },
       "LINEDEFS[%u].sideDef[left] is invalid"},
      {"sector",
       [](Level& l, uint32_t i) {
         // All kinds share one count in a wide level, so the number of sidedefs is the number of
         // sectors too.
         l.sideDefs[i].sector = static_cast<uint16_t>(l.sideDefs.size());
       },
       "SIDEDEFS[%u].sector is invalid"},
      {"seg start",
       [](Level& l, uint32_t i) { l.segs[i].start = static_cast<uint16_t>(l.segs.size()); },
       "SEGS[%u].start m_Vertex is invalid"},
      {"seg end", [](Level& l, uint32_t i) { l.segs[i].end = 0x8000; },
       "SEGS[%u].end m_Vertex is invalid"},
      {"seg line",
       [](Level& l, uint32_t i) { l.segs[i].lineDef = static_cast<uint16_t>(l.segs.size()); },
       "SEGS[%u].lineDef is invalid"},
      {"zero length", [](Level& l, uint32_t i) { l.segs[i].end = l.segs[i].start; },
       "SEGS[%u] is zero length"},
      {"subsector first",
       [](Level& l, uint32_t i) {
         l.subSectors[i] = {0, static_cast<uint16_t>(l.segs.size())};
       },
       "SSECTORS[%u].first is invalid"},
      {"subsector one seg long",
       [](Level& l, uint32_t i) {
         // Ends one past the last seg: with 32 segs and first 30, num becomes 3 and the end 33.
         l.subSectors[i].num = static_cast<uint16_t>(l.segs.size() - l.subSectors[i].first + 1);
       },
       "SSECTORS[%u].num is invalid"},
      {"subsector end past 16 bits", [](Level& l, uint32_t i) { l.subSectors[i].num = 0xFFFF; },
       "SSECTORS[%u].num is invalid"},
      {"no direction", [](Level& l, uint32_t i) { l.nodes[i].dx = l.nodes[i].dy = 0; },
       "NODES[%u] is invalid (dx == dy == 0)"},
      {"node child",
       [](Level& l, uint32_t i) { l.nodes[i].child[0] = static_cast<uint16_t>(l.nodes.size()); },
       "NODES[%u].child[0] is invalid"},
      {"node child 0x7FFF", [](Level& l, uint32_t i) { l.nodes[i].child[1] = 0x7FFF; },
       "NODES[%u].child[1] is invalid"},
      {"subsector child",
       [](Level& l, uint32_t i) {
         l.nodes[i].child[1] = static_cast<uint16_t>(kSubSectorBit | l.subSectors.size());
       },
       "NODES[%u].child[1] is invalid (0x8000 |"},
      {"subsector child 0xFFFF", [](Level& l, uint32_t i) { l.nodes[i].child[0] = 0xFFFF; },
       "NODES[%u].child[0] is invalid (0x8000 |"},
  };
  // 2 is the smallest size that can be valid, since one node alone is a structure fault. The
  // others lie at and around multiples of 32.
  for (uint32_t size : {2u, 31u, 32u, 33u, 65u, 96u}) {
    {
      WideLevel clean(size);
      EXPECT_TRUE(classicValid(clean.level, clean.captured.output)) << size;
      EXPECT_EQ(clean.captured.sync().err, "") << size;
    }
    for (const Fault& fault : faults) {
      for (uint32_t i = 0; i < size; ++i) {
        // Built anew for each index, so the fault made here is the only one in the level.
        WideLevel wide(size);
        fault.make(wide.level, i);
        char finding[96];
        std::snprintf(finding, sizeof finding, fault.finding, i);
        EXPECT_FALSE(classicValid(wide.level, wide.captured.output))
            << fault.what << " " << size << " " << i;
        const std::string findings = wide.captured.sync().err;
        // The finding must open the text; only the start of the line is compared, as the value and
        // count after it are left out of the table.
        EXPECT_EQ(findings.rfind(finding, 0), 0u)
            << fault.what << " " << size << " " << i << ": " << findings;
        EXPECT_EQ(std::count(findings.begin(), findings.end(), '\n'), 1)
            << fault.what << " " << size << " " << i << ": " << findings;
      }
    }
  }
}

// The checks one by one, written plainly, against isValid on random levels
// whose references lie around their bounds, counts near 16 bits included.
bool plainlyValid(const Level& level) {
  // Widened to 64 bits so that the sums and comparisons below cannot wrap, also for counts above
  // 0xFFFF.
  const auto count = [&](LumpRole role) { return uint64_t{level.slot(role).count}; };
  bool valid = count(LumpRole::Nodes) >= 2;
  for (const LineDef& line : level.lineDefs) {
    valid &= line.start < count(LumpRole::Vertexes) && line.end < count(LumpRole::Vertexes);
    for (uint16_t side : line.sideDef) {
      if (side == 0xFFFF) continue;
      valid &= side < count(LumpRole::SideDefs);
      // Guards the lookup, because a side that is out of range has no record to read.
      if (side < level.sideDefs.size()) valid &= level.sideDefs[side].sector < count(LumpRole::Sectors);
    }
  }
  for (const Seg& seg : level.segs) {
    valid &= seg.start < count(LumpRole::Vertexes) && seg.end < count(LumpRole::Vertexes) &&
             seg.lineDef < count(LumpRole::LineDefs) && seg.start != seg.end;
  }
  for (const SubSector& sub : level.subSectors) {
    // A subsector may end exactly at the seg count, and an empty one passes too, but its first seg
    // must exist either way.
    valid &= sub.first < count(LumpRole::Segs) && uint64_t{sub.first} + sub.num <= count(LumpRole::Segs);
  }
  for (const Node& node : level.nodes) {
    valid &= node.dx != 0 || node.dy != 0;
    for (uint16_t child : node.child) {
      valid &= (child & kSubSectorBit) ? (child & 0x7FFFu) < count(LumpRole::SSectors)
                                       : child < count(LumpRole::Nodes);
    }
  }
  return valid;
}

TEST(Validation, AgreesWithThePlainChecksOnRandomLevels) {
  // The fixed seed makes each run draw the same levels, so a failing round number can be found
  // again.
  std::mt19937 random(13);
  // These straddle the ends of 15 and 16 bits: a child number has 15 bits and the other references
  // 16, so at some of these counts no value can be out of range.
  const uint32_t bigCounts[] = {0x7FFE, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF, 0x10000, 0x10001};
  int invalid = 0;
  for (int round = 0; round < 4000; ++round) {
    CapturedOutput captured;
    Level level{nullptr, "MAP01"};
    const uint32_t size = 1 + random() % 70;
    // Counts near the size, or large; values near the counts or at 16 bits' end.
    auto someCount = [&]() -> uint32_t {
      if (random() % 8 == 0) return bigCounts[random() % std::size(bigCounts)];
      // One below the size, the size, or one above it; with a size of 1 the count can be 0, which
      // leaves no valid reference at all.
      return size + random() % 3 - 1;
    };
    for (LumpRole role : {LumpRole::Vertexes, LumpRole::SideDefs, LumpRole::Sectors, LumpRole::LineDefs, LumpRole::Segs,
                     LumpRole::SSectors, LumpRole::Nodes}) {
      level.slot(role).count = someCount();
    }
    const bool rare = random() % 4 != 0;  // mostly valid values: one fault or none
    auto value = [&](uint32_t limit) -> uint16_t {
      // In a rare round a special value turns up about 4 times in 3000 draws, otherwise in half of
      // them.
      const uint32_t pick = random() % (rare ? 3000 : 8);
      if (pick == 0) return static_cast<uint16_t>(limit);
      if (pick == 1) return 0xFFFF;
      if (pick == 2) return 0x7FFF;
      if (pick == 3) return static_cast<uint16_t>(limit + 1);
      // The limit is capped so that the remainder fits 16 bits, and a limit of 0 is answered
      // before the division.
      return static_cast<uint16_t>(limit == 0 ? 0 : random() % std::min<uint32_t>(limit, 0x10000));
    };
    const uint32_t vertices = level.slot(LumpRole::Vertexes).count;
    level.lineDefs.resize(size);
    for (LineDef& line : level.lineDefs) {
      line.start = value(vertices);
      line.end = value(vertices);
      line.sideDef[0] = value(level.slot(LumpRole::SideDefs).count);
      line.sideDef[1] = random() % 2 ? 0xFFFF : value(level.slot(LumpRole::SideDefs).count);
    }
    // As in a loaded level, one sidedef per count (isValid marks them by it);
    // past the first 80 of a large count, all alike.
    level.sideDefs.resize(level.slot(LumpRole::SideDefs).count);
    for (size_t i = 0; i < level.sideDefs.size(); ++i) {
      // Record 0 gets its value first, so the later records have it to copy.
      level.sideDefs[i].sector =
          i < 80 ? value(level.slot(LumpRole::Sectors).count) : level.sideDefs[0].sector;
    }
    level.segs.resize(size);
    for (Seg& seg : level.segs) {
      seg.start = value(vertices);
      const uint32_t span = std::min<uint32_t>(vertices, 0x10000);
      // Adds an offset of 1 to span - 1 before wrapping, so the end misses the start: with span 5
      // and start 3 it is 4, 0, 1 or 2. A span below 2 has no other vertex to offer, and span - 1
      // would be a zero divisor at 1.
      seg.end = random() % (rare ? 3000 : 4) == 0 || span < 2
                    ? seg.start
                    : static_cast<uint16_t>((seg.start + 1 + random() % (span - 1)) % span);
      seg.lineDef = value(level.slot(LumpRole::LineDefs).count);
    }
    level.subSectors.resize(size);
    const uint32_t segs = level.slot(LumpRole::Segs).count;
    for (SubSector& sub : level.subSectors) {
      sub.first = value(segs);
      // The first seg may lie past the count, where an unsigned difference would wrap to a huge
      // room.
      const uint32_t room = segs > sub.first ? segs - sub.first : 0;
      // Either one seg more than there is room for, or up to 3 segs that fit.
      sub.num = random() % (rare ? 3000 : 4) == 0
                    ? static_cast<uint16_t>(room + 1)
                    : static_cast<uint16_t>(std::min<uint32_t>(room, random() % 4));
    }
    level.nodes.resize(size);
    for (Node& node : level.nodes) {
      node.dx = static_cast<int16_t>(random() % (rare ? 3000 : 4) == 0 ? 0 : random() % 3);
      // When dx is 0, dy is the truth of the comparison: 1 in most draws, and 0, which leaves the
      // node without a direction, only once in 3000 or in 4.
      node.dy =
          static_cast<int16_t>(node.dx == 0 ? random() % (rare ? 3000 : 4) != 0 : random() % 3);
      for (uint16_t& child : node.child) {
        // The mask keeps the top bit for the choice of kind; a drawn 0xFFFF becomes node 0x7FFF
        // here and child 0xFFFF in the subsector branch.
        child = random() % 2 ? value(level.slot(LumpRole::Nodes).count) & 0x7FFF
                             : kSubSectorBit | (value(level.slot(LumpRole::SSectors).count) & 0x7FFF);
      }
    }
    const bool expected = plainlyValid(level);
    // Counted to show that the comparison had both valid and invalid levels to work on; agreement
    // on one kind alone would prove little.
    invalid += expected ? 0 : 1;
    EXPECT_EQ(classicValid(level, captured.output), expected) << round;
    EXPECT_EQ(captured.sync().err.empty(), expected) << round;
  }
  // Both outcomes are well represented.
  EXPECT_GT(invalid, 400);
  EXPECT_LT(invalid, 3600);
}

TEST(CheckLineReferences, AgreesWithTheLineAndSideChecks) {
  Fixture fixture;
  EXPECT_TRUE(fixture.level.checkLineReferences());
  fixture.level.sideDefs[0].sector = 2;
  EXPECT_FALSE(fixture.level.checkLineReferences());
  // Restored first, so that the next failure can come only from the line's end vertex.
  fixture.level.sideDefs[0].sector = 0;
  fixture.level.lineDefs[1].end = 3;
  EXPECT_FALSE(fixture.level.checkLineReferences());
  EXPECT_EQ(fixture.captured.sync().err, "");
}

}  // namespace
}  // namespace varnek
