/*
 * Checks parseDiffArguments from the outside: each test passes a list of words through parse and
 * compares the resulting options, or the outcome and exact error text. The tests parse many times
 * in one process, so they also depend on parseOptions resetting getopt's state before each run.
 * Message texts are compared whole, so rewording one in the parser means changing its row here.
 */
#include "varnek_tree/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnek::cli {
namespace {

// Taken by value because getopt needs writable strings, which a literal would not give. The verb
// goes in before any pointer is collected, since the insertion can move the strings. The closing
// null is not counted in the size passed as argc, which gives the argv[argc] == nullptr that
// parseDiffArguments expects.
ParsedDiff parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "diff");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return parseDiffArguments(static_cast<int>(arguments.size()), argv.data());
}

TEST(DiffOptions, Defaults) {
  ParsedDiff parsed = parse({"a.wad", "b.wad"});
  ASSERT_EQ(parsed.outcome, ParseOutcome::Run);
  EXPECT_EQ(parsed.options.sets[0], "a.wad");
  EXPECT_EQ(parsed.options.sets[1], "b.wad");
  EXPECT_EQ(parsed.options.trees[0], tree::TreeKind::Normal);
  EXPECT_EQ(parsed.options.trees[1], tree::TreeKind::Normal);
  EXPECT_EQ(parsed.options.format, ReportFormat::Text);
  EXPECT_EQ(parsed.options.color, ColorMode::Auto);
  EXPECT_FALSE(parsed.options.quiet);
  EXPECT_EQ(parsed.options.jobs, 0u);
  EXPECT_TRUE(parsed.options.levels.empty());
}

TEST(DiffOptions, EveryOptionAnywhereAndAbbreviated) {
  // "--form" works as an abbreviation because no other long option starts that way. "--color"
  // stands before "e1m1" on purpose: the word must remain a level and not become the colour's
  // value.
  ParsedDiff parsed = parse({"a", "--tree=normal,gl", "b+c", "-q", "map01-map03", "--form", "json", "--color",
                             "e1m1"});
  ASSERT_EQ(parsed.outcome, ParseOutcome::Run) << parsed.error;
  EXPECT_EQ(parsed.options.trees[0], tree::TreeKind::Normal);
  EXPECT_EQ(parsed.options.trees[1], tree::TreeKind::Gl);
  EXPECT_EQ(parsed.options.format, ReportFormat::Json);
  EXPECT_EQ(parsed.options.color, ColorMode::Always);
  EXPECT_TRUE(parsed.options.quiet);
  EXPECT_EQ(parsed.options.sets[1], "b+c");
  ASSERT_EQ(parsed.options.levels.size(), 2u);
  // The selectors hold the names in upper case although they were typed in lower case.
  EXPECT_EQ(parsed.options.levels[0].last, "MAP03");
  EXPECT_EQ(parsed.options.levels[1].first, "E1M1");

  ParsedDiff ended = parse({"-q", "--", "-q", "b"});  // "--" ends the options
  ASSERT_EQ(ended.outcome, ParseOutcome::Run) << ended.error;
  // Behind "--" the second "-q" is an ordinary operand and becomes the first set.
  EXPECT_EQ(ended.options.sets[0], "-q");

  ParsedDiff gl = parse({"--tree", "gl", "--color=never", "a", "b"});
  ASSERT_EQ(gl.outcome, ParseOutcome::Run);
  // A single kind without a comma applies to both sets.
  EXPECT_EQ(gl.options.trees[0], tree::TreeKind::Gl);
  EXPECT_EQ(gl.options.trees[1], tree::TreeKind::Gl);
  EXPECT_EQ(gl.options.color, ColorMode::Never);

  EXPECT_EQ(parse({"-j", "4", "a", "b"}).options.jobs, 4u);
  EXPECT_EQ(parse({"--jobs=256", "a", "b"}).options.jobs, 256u);
  // The value may also be glued to the letter, and the option may follow the operands.
  EXPECT_EQ(parse({"a", "b", "-j1"}).options.jobs, 1u);

  // With --pairs the run is complete without any SET, where two would otherwise be required.
  ParsedDiff pairs = parse({"--pairs", "list.txt", "-j2"});
  ASSERT_EQ(pairs.outcome, ParseOutcome::Run) << pairs.error;
  EXPECT_EQ(pairs.options.pairs, "list.txt");
}

TEST(DiffOptions, HelpVersionAndUsageErrors) {
  // Help ends the parse before operands are counted, so the lone "a" does not bring up "missing
  // SET2".
  EXPECT_EQ(parse({"a", "--help"}).outcome, ParseOutcome::Help);
  EXPECT_EQ(parse({"--vers"}).outcome, ParseOutcome::Version);
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{}, "missing SET1 and SET2"},
      {{"a"}, "missing SET2"},
      {{"--format=xml", "a", "b"}, "invalid argument 'xml' for '--format' (valid: text, json)"},
      {{"--tree=normal,", "a", "b"}, "invalid argument 'normal,' for '--tree' (valid: normal, gl, normal,gl, gl,normal)"},
      {{"--color=sometimes", "a", "b"}, "invalid argument 'sometimes' for '--color' (valid: auto, always, never)"},
      {{"a", "b", "--format"}, "option '--format' requires an argument"},
      {{"--frobnicate", "a", "b"}, "unrecognized option '--frobnicate'"},
      {{"--quiet=yes", "a", "b"}, "option '--quiet' doesn't allow an argument"},
      {{"-qx", "a", "b"}, "invalid option -- 'x'"},
      {{"--jobs=0", "a", "b"}, "invalid argument '0' for '--jobs' (valid: 1 to 256)"},
      {{"-j", "257", "a", "b"}, "invalid argument '257' for '--jobs' (valid: 1 to 256)"},
      {{"--jobs=4x", "a", "b"}, "invalid argument '4x' for '--jobs' (valid: 1 to 256)"},
      {{"a", "b", "-j"}, "option '--jobs' requires an argument"},
      {{"--pairs=list.txt", "a", "b"}, "--pairs takes no SET or LEVEL operands"},
      {{"a", "b", "map01-e1m1"}, "level range 'map01-e1m1' does not run between two MAPxx or two ExMy names"},
  };
  // Every row must end as a usage error with exactly its text. The rows cover both ends just
  // outside the --jobs range, 0 and 257, and trailing junk in "4x".
  for (const Case& c : cases) {
    ParsedDiff parsed = parse(c.arguments);
    // The expected text is streamed here to tell which row failed.
    EXPECT_EQ(parsed.outcome, ParseOutcome::UsageError) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace varnek::cli
