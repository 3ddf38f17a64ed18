/*
 * Builds LevelResult values by hand, has decideLevel and countLevel work out verdicts and totals,
 * renders them into an OutBuffer and parses the text back as JSON. The buffers have no flush
 * callback, so the whole report is still in `text` when it is parsed. Trees, statuses and findings
 * must be set before decideLevel runs, and countLevel and the writers come after it, since they
 * report what it decided.
 */
#include "render/json_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace varnek::render {
namespace {

using namespace varnek::tree;
using nlohmann::json;

std::vector<json> parseLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The false turns exceptions off: a line that is not JSON gives a discarded value, and the
    // expectation below prints that line.
    json value = json::parse(line, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << line;
    lines.push_back(value);
  }
  return lines;
}

TEST(JsonReport, LevelsAndSummaryParseBack) {
  LevelResult different;
  different.level = "MAP01";
  for (SideResult& side : different.sides) side.status = SideStatus::Ok;
  different.sides[0].set = "a.wad";
  // The byte 0xFF cannot occur in UTF-8, so the report has to hold EF BF BD, which is U+FFFD, in
  // its place.
  different.sides[1].set = "b\xff.wad";  // not UTF-8
  TreeNode root;
  // One unit of 1/65536 above 128, which is 128.0000152587890625 and needs all 16 fraction digits.
  root.x = fixedFromInt(128) + 1;
  root.y = INT32_MIN;
  // -1 less half a unit (0x8000 of 65536) is -1.5.
  root.dx = fixedFromInt(-1) - 0x8000;
  root.dy = 0;
  root.child[0] = {0, true};
  root.child[1] = {5, false};  // past the array: never followed, shown bare
  different.sides[0].tree.nodes = {root};
  TreeNode other = root;
  other.y += 1;
  TreeNode inner = root;
  inner.dx = fixedFromInt(1);
  different.sides[1].tree.format = TreeFormat::Zgl3;
  // The walk starts at the last node, so `other` at index 1 is the root here and `inner` is
  // reached only as its child.
  different.sides[1].tree.nodes = {inner, other};
  different.sides[1].tree.nodes[1].child[1] = {0, false};
  different.sides[1].tree.subsectors.resize(3);
  different.sides[1].findings = {{Severity::Warning, "cut short"}};
  // The roots match, both pointing towards -x: child[1] is the right side
  // in the canonical orientation, so the path reads "R".
  different.sides[1].tree.nodes[1].y = root.y;
  decideLevel(&different);
  ASSERT_EQ(different.verdict, Verdict::Different);

  LevelResult missing;
  missing.level = "MAP02";
  // The other side keeps its default status, which the report must show as missing.
  missing.sides[0].status = SideStatus::Ok;
  missing.sides[1].findings = {{Severity::Error, "no level MAP02"}};
  decideLevel(&missing);

  RunSummary summary;
  countLevel(different, &summary);
  countLevel(missing, &summary);
  OutBuffer out;
  writeLevelJson(different, &out);
  writeLevelJson(missing, &out);
  writeSummaryJson(summary, &out);

  std::vector<json> lines = parseLines(out.text);
  ASSERT_EQ(lines.size(), 3u);
  const json& level = lines[0];
  EXPECT_EQ(level["level"], "MAP01");
  EXPECT_EQ(level["verdict"], "different");
  EXPECT_EQ(level["sides"][1]["set"], "b\xef\xbf\xbd.wad");
  EXPECT_EQ(level["sides"][1]["format"], "ZGL3");
  EXPECT_EQ(level["sides"][1]["nodes"], 2);
  EXPECT_EQ(level["sides"][1]["subsectors"], 3);
  EXPECT_EQ(level["sides"][1]["findings"], json::parse(R"([{"severity":"warning","message":"cut short"}])"));
  ASSERT_EQ(level["differences"].size(), 1u);
  const json& difference = level["differences"][0];
  EXPECT_EQ(difference["path"], "R");
  EXPECT_EQ(difference["kind"], "bad-index");
  EXPECT_EQ(difference["nodes"][0], json::parse(R"({"index":5})"));
  // `inner` is a copy of the root, so its child[1] still names node 5; the child is written as it
  // stands, although this tree has two nodes.
  EXPECT_EQ(difference["nodes"][1],
            json::parse(R"({"index":0,"x":"128.0000152587890625","y":"-32768","dx":"1","dy":"0",
                            "right":{"subsector":0},"left":{"node":5}})"));

  EXPECT_EQ(lines[1]["verdict"], "missing");
  EXPECT_EQ(lines[1]["sides"][0]["status"], "ok");
  EXPECT_EQ(lines[1]["sides"][1]["status"], "missing");
  EXPECT_TRUE(lines[1]["sides"][1]["format"].is_null());
  EXPECT_TRUE(lines[1]["sides"][1]["nodes"].is_null());
  EXPECT_EQ(lines[1]["sides"][1]["findings"][0]["severity"], "error");
  EXPECT_EQ(lines[1]["differences"], json::array());
  // The missing level counts as trouble, and the one bad index is the only difference.
  EXPECT_EQ(lines[2], json::parse(R"({"summary":{"levels":2,"same":0,"different":1,"trouble":1,"differences":1}})"));
}

// Here the partition points towards +x, so child[1] is the left side and the path reads "L", where
// the first test got "R".
TEST(JsonReport, PositionsOfEveryKind) {
  LevelResult result;
  result.level = "E1M1";
  for (SideResult& side : result.sides) side.status = SideStatus::Ok;
  TreeNode root;
  root.dx = fixedFromInt(1);
  root.child[0] = {0, true};
  root.child[1] = {0, false};
  result.sides[0].tree.nodes = {root};  // left child: the root again
  result.sides[1].tree.nodes = {root};
  result.sides[1].tree.nodes[0].child[1] = {4, true};
  decideLevel(&result);
  OutBuffer out;
  writeLevelJson(result, &out);
  std::vector<json> lines = parseLines(out.text);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0]["differences"].size(), 1u);
  EXPECT_EQ(lines[0]["differences"][0]["kind"], "node-against-subsector");
  EXPECT_EQ(lines[0]["differences"][0]["path"], "L");
  EXPECT_EQ(lines[0]["differences"][0]["nodes"][1], json::parse(R"({"subsector":4})"));
  // The node names itself as its left child, yet it is written once, as an index, so a cycle
  // cannot make the output endless.
  EXPECT_EQ(lines[0]["differences"][0]["nodes"][0]["left"], json::parse(R"({"node":0})"));
}

}  // namespace
}  // namespace varnek::render
