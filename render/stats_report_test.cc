/*
 * Checks the text, JSON and CSV reports of level statistics against fixed expected output. The
 * tests start from one made-up level with two sides, change a status, the number of sides or the
 * pair number where a case needs it, and run the writers into an OutBuffer. The writers append, so
 * a test that reuses its buffer clears the text first.
 */
#include "render/stats_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace varnek::render {
namespace {

// Ties several fields to nodes so that two samples differ by known amounts: 19 and 21 nodes give
// 20 and 22 subsectors, and 2 and 4 segs off their linedefs. nodes must be at least 17, because
// the unsigned subtraction wraps below that.
tree::TreeStats sample(uint64_t nodes, double meanDepth, double unbalanced) {
  tree::TreeStats stats;
  stats.format = tree::TreeFormat::Xnod;
  stats.nodes = nodes;
  stats.subsectors = nodes + 1;
  stats.segs = 40;
  stats.minisegs = 0;
  stats.addedVertices = 3;
  stats.splitSegs = 5;
  stats.leaves = nodes + 1;
  stats.maxDepth = 6;
  stats.meanDepth = meanDepth;
  stats.idealDepth = 4.321928;
  stats.unbalanced = unbalanced;
  stats.lumpBytes = 1000;
  stats.segsOffLineDef = nodes - 17;
  stats.largestOffLineDef = 0.25;
  stats.leavesOutOfBox = 4;
  stats.largestOutOfBox = nodes * 0.0000153;
  return stats;
}

LevelStats pair() {
  LevelStats level;
  level.level = "MAP01";
  level.sides.push_back({"a.wad", tree::SideStatus::Ok, sample(19, 4.5, 0.25)});
  // The comma in this name makes the CSV writer put it in quotes.
  level.sides.push_back({"b,c.wad", tree::SideStatus::Ok, sample(21, 4.256, 0.2)});
  return level;
}

// Pins the rounding as well as the layout: a mean depth of 4.256 prints as 4.26 and its change of
// -0.244 as -0.24. The unbalanced share prints as a percentage, so going from 0.25 to 0.2 reads
// -5.0.
TEST(StatsReport, TextSideBySideWithTheChange) {
  OutBuffer out;
  writeStatsText(pair(), true, &out);
  EXPECT_EQ(out.text,
            "MAP01                  a.wad      b,c.wad    change\n"
            "  format               XNOD       XNOD\n"
            "  nodes                19         21         +2\n"
            "  subsectors           20         22         +2\n"
            "  segs                 40         40         +0\n"
            "  minisegs             0          0          +0\n"
            "  added vertices       3          3          +0\n"
            "  split segs           5          5          +0\n"
            "  max depth            6          6          +0\n"
            "  mean depth           4.50       4.26       -0.24\n"
            "  ideal depth          4.32       4.32       +0.00\n"
            "  unbalanced           25.0%      20.0%      -5.0\n"
            "  lump bytes           1000       1000       +0\n"
            "  segs off linedef     2          4          +2\n"
            "  largest off linedef  0.25       0.25       +0\n"
            "  leaves out of box    4          4          +0\n"
            "  largest out of box   0.0002907  0.0003213  +0.0000306\n");
}

TEST(StatsReport, TextOfATroubledSideHasNoChange) {
  LevelStats level = pair();
  // The side keeps its numbers from pair(), so the dashes expected below must come from the status
  // alone.
  level.sides[1].status = tree::SideStatus::Missing;
  OutBuffer out;
  writeStatsText(level, false, &out);
  // With false as the second argument the block opens with an empty line; the test above passes
  // true and starts at the level name.
  EXPECT_EQ(out.text.substr(0, 1), "\n");
  EXPECT_NE(out.text.find("  format               XNOD       missing\n"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("  nodes                19         -\n"), std::string::npos) << out.text;
  EXPECT_EQ(out.text.find("change"), std::string::npos);
}

TEST(StatsReport, JsonOfBothSidesAndTheChange) {
  OutBuffer out;
  writeStatsJson(pair(), &out);
  ASSERT_EQ(out.text.back(), '\n');
  const nlohmann::json line = nlohmann::json::parse(out.text, nullptr, false);
  ASSERT_FALSE(line.is_discarded()) << out.text;
  EXPECT_EQ(line["level"], "MAP01");
  ASSERT_EQ(line["sides"].size(), 2u);
  EXPECT_EQ(line["sides"][1]["set"], "b,c.wad");
  EXPECT_EQ(line["sides"][0]["format"], "XNOD");
  EXPECT_EQ(line["sides"][0]["nodes"], 19);
  EXPECT_EQ(line["sides"][1]["meanDepth"], 4.256);
  EXPECT_EQ(line["sides"][0]["idealDepth"], 4.322);
  EXPECT_EQ(line["change"]["nodes"], 2);
  // The comparison is exact, and 0.2 - 0.25 in doubles is not quite -0.05, so the change has to be
  // rounded before it is written.
  EXPECT_EQ(line["change"]["unbalanced"], -0.05);

  LevelStats one = pair();
  // A single side has nothing to be compared with, so change is expected to be null.
  one.sides.resize(1);
  one.sides[0].status = tree::SideStatus::Invalid;
  out.text.clear();
  writeStatsJson(one, &out);
  const nlohmann::json bad = nlohmann::json::parse(out.text, nullptr, false);
  EXPECT_EQ(bad["sides"][0]["status"], "invalid");
  EXPECT_TRUE(bad["sides"][0]["format"].is_null());
  EXPECT_TRUE(bad["sides"][0]["lumpBytes"].is_null());
  EXPECT_TRUE(bad["change"].is_null());
}

TEST(StatsReport, CsvRowsPerSideWithQuotedNames) {
  LevelStats level = pair();
  level.sides[0].status = tree::SideStatus::Unsupported;
  OutBuffer out;
  writeStatsCsvHeader(false, &out);
  writeStatsCsv(level, &out);
  EXPECT_EQ(out.text,
            "level,set,status,format,nodes,subsectors,segs,minisegs,addedVertices,splitSegs,"
            "maxDepth,meanDepth,idealDepth,unbalanced,lumpBytes,segsOffLineDef,largestOffLineDef,"
            "leavesOutOfBox,largestOutOfBox\r\n"
            "MAP01,a.wad,unsupported,,,,,,,,,,,,,,,,\r\n"
            "MAP01,\"b,c.wad\",ok,XNOD,21,22,40,0,3,5,6,4.256,4.322,0.200,1000,4,0.25,4,0.0003213\r\n");

  // The rows take their leading column from level.pair while the header takes it from its flag, so
  // a caller has to set both alike.
  level.pair = 7;
  out.text.clear();
  writeStatsCsvHeader(true, &out);
  writeStatsCsv(level, &out);
  EXPECT_EQ(out.text.substr(0, 16), "pair,level,set,s");
  EXPECT_NE(out.text.find("\r\n7,MAP01,a.wad,unsupported,"), std::string::npos);
  out.text.clear();
  writeStatsJson(level, &out);
  EXPECT_EQ(out.text.substr(0, 25), "{\"pair\":7,\"level\":\"MAP01\"");
}

}  // namespace
}  // namespace varnek::render
