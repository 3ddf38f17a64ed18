/*
 * Runs whole comparisons on WADs built in a temporary folder and checks the returned total
 * together with the exact text on the streams. The fixture's run() turns a list of strings into an
 * argv, passes ScriptedConsole's functions as the console and syncs the captured text before
 * returning. ScriptedConsole keeps its state in static members because ConsoleControl takes plain
 * function pointers, so SetUp has to reset it for each test. Its keys become due by the number of
 * level lines already on the captured console.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/capture.h"
#include "testing/expected_texts.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"

namespace varnek {
namespace {

using testing::CapturedOutput;
using testing::leaf;
using testing::makeNode;
using testing::TempDir;
using testing::TestLevel;
using testing::WadBuilder;

// A console whose keys are scripted: each entry is the key pressed after
// that many levels were compared (-1: before the run).
struct ScriptedConsole {
  // Only the front entry is examined, so entries must stand in rising order of their level count;
  // an early key behind a later one would have to wait for it.
  static inline std::deque<std::pair<int, int>> keys;
  static inline std::string* console = nullptr;
  static inline bool initialized = false;
  static inline bool restored = false;

  // Counts the "\r  " that opens each level line; the Comparing line and the blank line after a
  // group do not contain it. This is called during the run, before sync(), so it relies on console
  // text reaching the string as it is printed.
  static int levelsCompared() {
    int count = 0;
    for (size_t at = console->find("\r  "); at != std::string::npos; at = console->find("\r  ", at + 1)) {
      ++count;
    }
    return count;
  }
  // With no level compared the count is 0: a key marked -1 is due at once, while one marked 1
  // stays hidden until the first level line appears.
  static bool waiting() { return !keys.empty() && keys.front().first <= levelsCompared(); }
  // Needs a key in the queue, as front() on an empty deque is undefined; callers ask waiting()
  // first.
  static int read() {
    int key = keys.front().second;
    keys.pop_front();
    return key;
  }
  static void init() { initialized = true; }
  static void restore() { restored = true; }
};

// The last node is the root: node 1 has subsector 2 on its right and node 0 on its left.
const std::vector<Node> kTree = {makeNode(0, 0, 1, 0, leaf(0), leaf(1)),
                                 makeNode(64, 0, 0, 1, leaf(2), 0)};

// Five nodes: the root matches kFiveNodes in the other WADs, and three pairs
// below it differ.
std::vector<Node> fiveNodes(int16_t shift) {
  // Children are given right first. Root node 4 has node 2 on the right and node 3 on the left,
  // and node 2 has nodes 0 and 1. The shift moves only nodes 0, 1 and 3, so shifts 0 and 1 differ
  // at RR (10 and 11), RL (20 and 21) and L (30 and 31).
  return {makeNode(static_cast<int16_t>(10 + shift), 0, 0, 1, leaf(0), leaf(1)),
          makeNode(static_cast<int16_t>(20 + shift), 0, 0, 1, leaf(2), leaf(3)),
          makeNode(0, 5, 1, 0, 0, 1),
          makeNode(static_cast<int16_t>(30 + shift), 0, 0, 1, leaf(4), leaf(5)),
          makeNode(0, 0, 1, 0, 2, 3)};
}

class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptedConsole::keys.clear();
    // Each test has its own captured object, so the pointer left by the previous test would
    // dangle.
    ScriptedConsole::console = &captured.console;
    ScriptedConsole::initialized = false;
    ScriptedConsole::restored = false;
    write("base", {{"MAP01", kTree}, {"MAP02", kTree}});
    write("same", {{"MAP01", kTree}, {"MAP02", kTree}});
    write("three", {{"MAP01", fiveNodes(0)}, {"MAP02", kTree}});
    write("threeB", {{"MAP01", fiveNodes(1)}});
  }
  void write(const char* name, std::vector<std::pair<const char*, std::vector<Node>>> levels) {
    WadBuilder builder("IWAD");
    builder.lump("SHT2A0");
    for (auto& [levelName, nodes] : levels) TestLevel::withNodes(nodes).addTo(builder, levelName);
    dir.write(std::string(name) + ".wad", builder);
  }
  std::string p(const char* name) { return dir.file(name); }
  // The strings are taken by value because argv holds pointers into them, and they must live until
  // runComparison returns.
  int32_t run(std::vector<std::string> arguments, PathSyntax syntax = PathSyntax::Posix) {
    std::vector<char*> argv{const_cast<char*>("varnek")};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ConsoleControl console{ScriptedConsole::init, ScriptedConsole::restore, ScriptedConsole::waiting,
                           ScriptedConsole::read};
    // The closing null is not part of argc: without arguments argv has two entries and argc is 1,
    // which leads to the usage text.
    int32_t total = runComparison(static_cast<int>(argv.size()) - 1, argv.data(), captured.output,
                                  console, syntax);
    captured.sync();
    return total;
  }

  TempDir dir;
  CapturedOutput captured;
};

const char* kBanner = "Compare Version 1.0\n\n";

TEST_F(Run, NoArgumentShowsTheUsage) {
  EXPECT_EQ(run({}), -1);
  EXPECT_EQ(captured.err, std::string(kBanner) + testing::kUsageText);
  // The usage path returns before the console is set up, so there is nothing to restore either.
  EXPECT_FALSE(ScriptedConsole::initialized);
  EXPECT_EQ(captured.console, "");
}

TEST_F(Run, AllLevelsMatch) {
  EXPECT_EQ(run({p("base"), p("same")}), 0);
  EXPECT_EQ(captured.console, "Comparing: base.wad and same.wad\r\n\n"
                              "\r  MAP01   : {NODES Match}\r\n"
                              "\r  MAP02   : {NODES Match}\r\n"
                              "\r\n");
  EXPECT_EQ(captured.err, kBanner);
  EXPECT_EQ(captured.out, "");
  EXPECT_TRUE(ScriptedConsole::restored);
}

TEST_F(Run, DifferencesAndInvalidLevelsAddUp) {
  // MAP01: three differences; MAP02 is missing from threeB: -1.
  EXPECT_EQ(run({p("three"), p("threeB")}), 2);
  EXPECT_EQ(captured.err, std::string(kBanner) + "NODES structure is invalid\n");
  EXPECT_EQ(captured.console, "Comparing: three.wad and threeB.wad\r\n\n"
                              "\r  MAP01   : \r\n"
                              "\r  MAP02   : {This level is not valid... }\r\n"
                              "\r\n");
  EXPECT_EQ(captured.out,
            "\nRR:\n    0 - (   10,    0) (    0,    1) L: S     1 R: S     0"
            "\n    0 - (   11,    0) (    0,    1) L: S     1 R: S     0"
            "\nRL:\n    1 - (   20,    0) (    0,    1) L: S     3 R: S     2"
            "\n    1 - (   21,    0) (    0,    1) L: S     3 R: S     2"
            "\nL:\n    3 - (   30,    0) (    0,    1) L: S     5 R: S     4"
            "\n    3 - (   31,    0) (    0,    1) L: S     5 R: S     4");
}

TEST_F(Run, GroupsFollowOneAnother) {
  // Four specifications: two groups.  The third argument is a WAD name, so
  // it is no level list.
  EXPECT_EQ(run({p("base"), p("same"), p("three"), p("threeB"), "MAP01"}), 3);
  // The first group adds 0 and the second 3. Naming MAP01 keeps the missing MAP02 out of the
  // second group, where it would have taken 1 off.
  EXPECT_EQ(captured.console, "Comparing: base.wad and same.wad\r\n\n"
                              "\r  MAP01   : {NODES Match}\r\n"
                              "\r  MAP02   : {NODES Match}\r\n"
                              "\r\n"
                              "Comparing: three.wad and threeB.wad\r\n\n"
                              "\r  MAP01   : \r\n"
                              "\r\n");
}

TEST_F(Run, MissingSecondSpecificationEndsWithMinus1000) {
  // Three specifications: the first group runs, the second lacks a partner.
  EXPECT_EQ(run({p("base"), p("same"), p("three")}), -1000);
  // The -1000 replaces the sum so far, but the text of the finished group remains.
  EXPECT_EQ(captured.console, "Comparing: base.wad and same.wad\r\n\n"
                              "\r  MAP01   : {NODES Match}\r\n"
                              "\r  MAP02   : {NODES Match}\r\n"
                              "\r\n");
  // Here the second specification is argv's closing null, which opens as an empty stack.
  EXPECT_EQ(run({p("base")}), -1000);
}

TEST_F(Run, FailingSecondSpecificationShowsBothOpenings) {
  EXPECT_EQ(run({p("base") + "+" + p("same"), p("nothing")}), -1000);
  // The first side is merged and reported before the second is tried, and no Comparing line
  // follows.
  EXPECT_EQ(captured.console, "Merging: " + p("same.wad") + " with base.wad\r\n\r\n");
  EXPECT_EQ(captured.err, std::string(kBanner) + "The file " + p("nothing.wad") + " does not exist\n");
}

TEST_F(Run, FailingFirstSpecificationOpensNothingElse) {
  EXPECT_EQ(run({p("nothing"), p("alsoNothing")}), -1000);
  // A single message shows that the run stopped before opening the second specification.
  EXPECT_EQ(captured.err, std::string(kBanner) + "The file " + p("nothing.wad") + " does not exist\n");
}

// Runs in the test's folder, so that the WADs have names without a '/'.
class RunInFolder : public Run {
 protected:
  void SetUp() override {
    Run::SetUp();
    // The current folder belongs to the whole process, so TearDown must put it back before dir is
    // destroyed and other tests run.
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  void TearDown() override { std::filesystem::current_path(previous); }
  std::filesystem::path previous;
};

TEST_F(RunInFolder, OptionsAreSkippedOnlyWhereWindowsHasThem) {
  EXPECT_EQ(run({"/x+", "/y-"}, PathSyntax::Windows), -1000);
  // Both arguments are skipped as options, which leaves the closing null as the first
  // specification: -1000 without any message about a file.
  EXPECT_EQ(captured.err, kBanner);
  EXPECT_EQ(run({"/x+", "base", "same"}, PathSyntax::Windows), 0);
  // On POSIX a leading '/' is an absolute path like any other.
  captured.err.clear();
  EXPECT_EQ(run({"/no/such/dir/x", "base"}), -1000);
  EXPECT_EQ(captured.err, std::string(kBanner) + "The file /no/such/dir/x.wad does not exist\n");
  EXPECT_EQ(run({p("base"), p("same")}), 0);
}

TEST_F(RunInFolder, SlashInTheSecondPlaceIsASpecificationOnWindowsToo) {
  // Options are skipped only ahead of a group's first specification; the argument after it is
  // taken as it stands.
  EXPECT_EQ(run({"base", "/nothing"}, PathSyntax::Windows), -1000);
  EXPECT_EQ(captured.err, std::string(kBanner) + "The file /nothing.wad does not exist\n");
}

TEST_F(Run, NoLevelToCompareEndsTheRun) {
  EXPECT_EQ(run({p("base"), p("same"), "MAP07", p("base"), p("same")}), -1);
  EXPECT_EQ(captured.err, std::string(kBanner) + "  Could not find MAP07\n\n" +
                              "Unable to find any valid levels in base.wad\n");
  // No second Comparing line: a group without levels also stops the groups after it, although
  // those would match.
  EXPECT_EQ(captured.console, "Comparing: base.wad and same.wad\r\n\n");
}

// Every way a run fails, with totals that would otherwise read 0: the total
// becomes -1.  Totals that are not 0 stay as they are, failed or not.
TEST_F(Run, NoFailureTotalsZero) {
  std::vector<Node> moved = kTree;
  // The one changed coordinate, 65 against 64, adds 1 and the missing MAP02 takes it away again,
  // so only the failure flag keeps the total from reading 0.
  moved[1].x = 65;
  write("oneDiff", {{"MAP01", moved}});  // one difference; no MAP02: -1
  {
    WadBuilder builder("IWAD");
    builder.lump("SHT2A0");
    // One level more than the selection takes: MAP51 is dropped with an error while the levels
    // before it match and add 0.
    for (int i = 1; i <= 51; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "MAP%02d", i);
      TestLevel::withNodes(kTree).addTo(builder, name);
    }
    dir.write("many.wad", builder);
  }
  struct Case {
    std::vector<std::string> arguments;
    int32_t total;
    // Null leaves the text unchecked.
    const char* err;  // after the banner
  };
  const Case cases[] = {
      {{p("base"), p("oneDiff")}, -1, "NODES structure is invalid\n"},
      {{p("base"), p("same"), "MAP01+FOO"}, -1, "  FOO is not a valid name for a level\n\n"},
      {{p("base"), p("same"), "MAP01+MAP05"}, -1, "  Could not find MAP05\n\n"},
      {{p("many"), p("many")}, -1, "ERROR: Too many levels in WAD - ignoring MAP51!\n\n"},
      {{p("base"), p("same"), "MAP07"}, -1,
       "  Could not find MAP07\n\nUnable to find any valid levels in base.wad\n"},
      // A failure in an early group is not undone by later groups that match.
      {{p("base"), p("same"), "MAP09+MAP01", p("base"), p("same")}, -1,
       "  Could not find MAP09\n\n"},
      // Totals other than 0 stay.
      {{p("base"), p("same"), "MAP01+FOO", p("three"), p("threeB"), "MAP01"}, 3,
       "  FOO is not a valid name for a level\n\n"},
      {{p("three"), p("threeB")}, 2, "NODES structure is invalid\n"},
      {{p("base"), p("nothing")}, -1000, nullptr},
  };
  for (const Case& c : cases) {
    // Standard error text builds up over the runs of a test, so it is emptied before each case.
    captured.err.clear();
    EXPECT_EQ(run(c.arguments), c.total) << c.arguments.back();
    if (c.err) {
      EXPECT_EQ(captured.err, kBanner + std::string(c.err)) << c.arguments.back();
    }
  }
}

TEST_F(Run, EscapeEndsTheGroupAfterTheCurrentLevel) {
  // The first key is due at zero levels and is drained before the first group. The second then
  // ends that group after MAP01, and the next group still runs and adds its 3.
  ScriptedConsole::keys = {{-1, 27}, {1, 27}};  // one typed early, one after MAP01
  EXPECT_EQ(run({p("base"), p("same"), p("three"), p("threeB"), "MAP01"}), 3);
  EXPECT_EQ(captured.console, "Comparing: base.wad and same.wad\r\n\n"
                              "\r  MAP01   : {NODES Match}\r\n"
                              "\r\n"
                              "Comparing: three.wad and threeB.wad\r\n\n"
                              "\r  MAP01   : \r\n"
                              "\r\n");
}

TEST_F(Run, OtherKeysAreConsumedAndIgnored) {
  // The low byte is 27, the code of Escape, but the whole value is 0x415B1B. Keys must therefore
  // be compared whole, since cutting this one to a byte would turn it into Escape.
  const int cursorUp = 0x1B | (0x5B << 8) | (0x41 << 16);
  // One key is read after each level: 'x' after MAP01, cursor up after MAP02.
  ScriptedConsole::keys = {{1, 'x'}, {1, cursorUp}};
  EXPECT_EQ(run({p("base"), p("same")}), 0);
  EXPECT_TRUE(ScriptedConsole::keys.empty());
  EXPECT_NE(captured.console.find("MAP02   : {NODES Match}"), std::string::npos);
}

}  // namespace
}  // namespace varnek
