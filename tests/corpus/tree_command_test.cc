// The varnek-tree binary on whole rebuilt WADs: its exit status says
// whether every level's trees are the same (0) or some differ (1), for the
// trees the --tree option picks on each side.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/run_process.h"
#include "tests/corpus/corpus_files.h"
#include "tests/corpus/require_corpus.h"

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
  int exitStatus;
};

void PrintTo(const CommandCase& command, std::ostream* out) { *out << command.name; }

std::string pathOf(const Side& side) {
  return *side.command ? builtPath(side.source, side.command)
                       : freedoomWad(side.source + std::string(".wad"));
}

class TreeCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(TreeCommand, ExitsWithTheComparisonsOutcome) {
  VARNEK_REQUIRE_CORPUS();
  const CommandCase& param = GetParam();
  std::vector<std::string> argv = {VARNEK_TREE_BINARY, "diff"};
  if (*param.trees) argv.push_back(std::string("--tree=") + param.trees);
  argv.push_back(pathOf(param.first));
  argv.push_back(pathOf(param.second));
  testing::ProcessResult result = testing::runProcess(argv);
  EXPECT_EQ(result.exitStatus, param.exitStatus) << result.out.substr(0, 2000) << result.err;
  // A difference is reported; a match is not, whatever else is said.
  EXPECT_EQ(result.out.empty(), param.exitStatus == 0) << result.out.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Freedoom2, TreeCommand,
    ::testing::Values(
        // glbsp without -n keeps the IWAD's nodes as they are.
        CommandCase{"IwadAgainstGlbsp", "", {"freedoom2", ""}, {"freedoom2", "glbsp"}, 0},
        CommandCase{"ZdbspAgainstXnod", "", {"freedoom2", "zdbsp"}, {"freedoom2", "zdbsp -X"}, 0},
        CommandCase{"GlbspGlAgainstZdbspGl", "gl", {"freedoom2", "glbsp"},
                    {"freedoom2", "zdbsp -g"}, 1},
        CommandCase{"NormalAgainstGlOfOneBuild", "normal,gl", {"freedoom2", "zdbsp -G"},
                    {"freedoom2", "zdbsp -G"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnek::corpus
