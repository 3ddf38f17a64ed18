// varnek-tree's stats and draw verbs, and diff over threads, run as a user
// would run them: WADs built here, and Freedoom's levels rebuilt by zdbsp.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "testing/run_process.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"

namespace varnek {
namespace {

using namespace varnek::testing;

// A chain of `length` nodes: node k's right side is node k - 1 (subsector 0
// for the first), its left side subsector k + 1; lines x = k * 8.
TestLevel chainLevel(uint16_t length) {
  std::vector<Node> nodes;
  for (uint16_t k = 0; k < length; ++k) {
    nodes.push_back(makeNode(static_cast<int16_t>(8 * k), 0, 0, 1, k == 0 ? leaf(0) : k - 1, leaf(k + 1)));
  }
  return TestLevel::withNodes(nodes);
}

std::vector<nlohmann::json> jsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(nlohmann::json::parse(line, nullptr, false));
    EXPECT_FALSE(lines.back().is_discarded()) << line;
  }
  return lines;
}

class TreeViews : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::vector<std::pair<std::string, TestLevel>>& levels) {
    WadBuilder builder("PWAD");
    for (const auto& [levelName, level] : levels) level.addTo(builder, levelName);
    return dir.write(name, builder);
  }
  ProcessResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), VARNEK_TREE_BINARY);
    return runProcess(arguments);
  }
  void SetUp() override {
    a = write("a.wad", {{"MAP01", chainLevel(3)}, {"MAP02", chainLevel(1)}});
    b = write("b.wad", {{"MAP01", chainLevel(5)}});
  }
  TempDir dir;
  std::string a, b;
};

TEST_F(TreeViews, StatsOfOneSetAndOfTwoAsJson) {
  ProcessResult one = run({"stats", "--format=json", a, "MAP01"});
  ASSERT_EQ(one.exitStatus, 0) << one.err;
  std::vector<nlohmann::json> lines = jsonLines(one.out);
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::json& side = lines[0]["sides"][0];
  EXPECT_EQ(lines[0]["level"], "MAP01");
  ASSERT_EQ(lines[0]["sides"].size(), 1u);
  EXPECT_EQ(side["set"], "a.wad");
  EXPECT_EQ(side["format"], "vanilla");
  EXPECT_EQ(side["nodes"], 3);
  EXPECT_EQ(side["subsectors"], 4);
  EXPECT_EQ(side["maxDepth"], 3);
  EXPECT_EQ(side["meanDepth"], 2.25);  // leaves at 3, 3, 2, 1
  EXPECT_EQ(side["idealDepth"], 2);
  EXPECT_EQ(side["lumpBytes"], 3 * 28 + 4 * 4 + 4 * 12);
  EXPECT_TRUE(lines[0]["change"].is_null());

  ProcessResult two = run({"stats", "--format=json", a, b});
  EXPECT_EQ(two.exitStatus, 2);  // MAP02 is missing from b
  EXPECT_NE(two.err.find("b.wad: no level MAP02"), std::string::npos) << two.err;
  lines = jsonLines(two.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["sides"][1]["nodes"], 5);
  EXPECT_EQ(lines[0]["change"]["nodes"], 2);
  EXPECT_EQ(lines[0]["change"]["maxDepth"], 2);
  EXPECT_EQ(lines[1]["sides"][1]["status"], "missing");
  EXPECT_TRUE(lines[1]["change"].is_null());
}

TEST_F(TreeViews, StatsAsTextAndCsv) {
  ProcessResult text = run({"stats", a, b, "MAP01"});
  ASSERT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_EQ(text.out.substr(0, text.out.find('\n', text.out.find("nodes")) + 1),
            "MAP01             a.wad    b.wad    change\n"
            "  format          vanilla  vanilla\n"
            "  nodes           3        5        +2\n");
  // The level's four vertices: its one line ends at two, so two were added.
  ProcessResult csv = run({"stats", "--format=csv", a});
  ASSERT_EQ(csv.exitStatus, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "level,set,status,format,nodes,subsectors,segs,minisegs,addedVertices,splitSegs,"
            "maxDepth,meanDepth,idealDepth,unbalanced,lumpBytes\r\n"
            "MAP01,a.wad,ok,vanilla,3,4,4,0,2,3,3,2.250,2.000,0.333,148\r\n"
            "MAP02,a.wad,ok,vanilla,1,2,2,0,2,1,1,1.000,1.000,0.000,60\r\n");
}

TEST_F(TreeViews, StatsUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"stats"}, "varnek-tree: missing SET\n"},
      {{"stats", "--format=xml", "a"}, "varnek-tree: invalid argument 'xml' for '--format' (valid: text, json, csv)\n"},
      {{"stats", "--jobs=0", "a"}, "varnek-tree: invalid argument '0' for '--jobs' (valid: 1 to 256)\n"},
      {{"stats", "a", "b", "map01-e1m1"},
       "varnek-tree: level range 'map01-e1m1' does not run between two MAPxx or two ExMy names\n"},
  };
  for (const Case& c : cases) {
    ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << c.error;
    EXPECT_EQ(result.err, std::string(c.error) + "Try 'varnek-tree --help' for more information.\n");
    EXPECT_EQ(result.out, "");
  }
}

// Many levels of uneven size, so that threads finish out of order.
TEST_F(TreeViews, JobsKeepTheOutputByteForByte) {
  std::vector<std::pair<std::string, TestLevel>> first, second;
  for (uint16_t k = 1; k <= 40; ++k) {
    const std::string name = "MAP" + std::string(k < 10 ? "0" : "") + std::to_string(k);
    first.push_back({name, chainLevel(static_cast<uint16_t>(1 + (k * 37) % 300))});
    second.push_back({name, chainLevel(static_cast<uint16_t>(1 + (k * 37) % 300 + (k % 3 == 0)))});
  }
  const std::string many1 = write("many1.wad", first);
  const std::string many2 = write("many2.wad", second);
  for (const char* verb : {"diff", "stats"}) {
    for (const char* format : {"--format=text", "--format=json"}) {
      ProcessResult one = run({verb, "--jobs=1", format, many1, many2});
      ProcessResult eight = run({verb, "-j", "8", format, many1, many2});
      EXPECT_EQ(one.exitStatus, std::string(verb) == "diff" ? 1 : 0) << one.err;
      EXPECT_EQ(eight.exitStatus, one.exitStatus);
      EXPECT_EQ(eight.out, one.out) << verb << " " << format;
      EXPECT_EQ(eight.err, one.err);
      EXPECT_NE(one.out.find("MAP40"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace varnek
