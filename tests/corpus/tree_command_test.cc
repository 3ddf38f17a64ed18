// The varnek-tree binary on whole rebuilt WADs: its JSON report has one
// line per level of the first set and a summary, each side read in the format the build
// stores, and its exit status says whether every level's trees are the same
// (0) or some differ (1), for the trees the --tree option picks on each side.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/run_process.h"
#include "tests/corpus/corpus_files.h"
#include "tests/corpus/require_corpus.h"
#include "tests/corpus/tree_corpus.h"

namespace varnek::corpus {
namespace {

struct Side {
  const char* source;
  const char* command;  // "" for the IWAD itself
};

struct CommandCase {
  const char* name;
  const char* trees;  // the --tree option, or "" for none
  Side first, second;
  const char* formats[2];  // as the report names them
  int exitStatus;
};

void PrintTo(const CommandCase& command, std::ostream* out) { *out << command.name; }

std::string pathOf(const Side& side) {
  return *side.command ? builtPath(side.source, side.command)
                       : freedoomWad(side.source + std::string(".wad"));
}

// The string `key` of a JSON object, or "" when it is not there.
std::string textOf(const nlohmann::json& object, const std::string& key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

class TreeCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(TreeCommand, ExitsWithTheComparisonsOutcome) {
  VARNEK_REQUIRE_CORPUS();
  const CommandCase& param = GetParam();
  std::vector<std::string> argv = {VARNEK_TREE_BINARY, "diff", "--format=json"};
  if (*param.trees) argv.push_back(std::string("--tree=") + param.trees);
  argv.push_back(pathOf(param.first));
  argv.push_back(pathOf(param.second));
  testing::ProcessResult result = testing::runProcess(argv);
  EXPECT_EQ(result.exitStatus, param.exitStatus) << result.err.substr(0, 2000);

  std::vector<nlohmann::json> lines;
  size_t start = 0;
  while (start < result.out.size()) {
    size_t end = result.out.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "a report line without its line break";
    lines.push_back(nlohmann::json::parse(result.out.substr(start, end - start), nullptr, false));
    ASSERT_TRUE(lines.back().is_object()) << result.out.substr(start, end - start);
    start = end + 1;
  }
  // One line per level, then the summary.
  ASSERT_FALSE(lines.empty());
  const nlohmann::json summary = lines.back().value("summary", nlohmann::json::object());
  lines.pop_back();
  std::vector<std::string> levels;
  int different = 0;
  for (const nlohmann::json& line : lines) {
    const std::string level = textOf(line, "level");
    levels.push_back(level);
    const std::string verdict = textOf(line, "verdict");
    EXPECT_TRUE(verdict == "same" || verdict == "different") << level << ": " << verdict;
    different += verdict == "different";
    ASSERT_TRUE(line.contains("sides") && line["sides"].size() == 2) << level;
    for (int side = 0; side < 2; ++side) {
      const nlohmann::json& read = line["sides"][side];
      EXPECT_EQ(textOf(read, "status"), "ok") << level << " side " << side;
      EXPECT_EQ(textOf(read, "format"), param.formats[side]) << level << " side " << side;
    }
  }
  EXPECT_EQ(levels, iwadLevels("freedoom2"));
  EXPECT_EQ(summary.value("levels", -1), static_cast<int>(levels.size()));
  EXPECT_EQ(summary.value("different", -1), different);
  if (param.exitStatus == 0) {
    EXPECT_EQ(different, 0);
  } else {
    EXPECT_GT(different, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Freedoom2, TreeCommand,
    ::testing::Values(
        // glbsp without -n keeps the IWAD's nodes as they are.
        CommandCase{"IwadAgainstGlbsp", "", {"freedoom2", ""}, {"freedoom2", "glbsp"},
                    {"vanilla", "vanilla"}, 0},
        CommandCase{"ZdbspAgainstXnod", "", {"freedoom2", "zdbsp"}, {"freedoom2", "zdbsp -X"},
                    {"vanilla", "XNOD"}, 0},
        CommandCase{"GlbspGlAgainstZdbspGl", "gl", {"freedoom2", "glbsp"},
                    {"freedoom2", "zdbsp -g"}, {"GLv2", "GLv2"}, 1},
        CommandCase{"NormalAgainstGlOfOneBuild", "normal,gl", {"freedoom2", "zdbsp -G"},
                    {"freedoom2", "zdbsp -G"}, {"vanilla", "GLv2"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnek::corpus
