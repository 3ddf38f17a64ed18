// The real binary, run as a script would run it, with every stream and the
// exit status compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/expected_texts.h"
#include "testing/run_process.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"

namespace varnek {
namespace {

using namespace varnek::testing;

const std::string kBanner = "Compare Version 1.0\n\n";

const std::vector<Node> kTree = {makeNode(0, 0, 1, 0, leaf(0), leaf(1)),
                                 makeNode(64, 0, 0, 1, leaf(2), 0)};

// A comb: a spine of matching horizontal nodes, each with a vertical node on
// its left whose x differs between the two trees by `shift`.
std::vector<Node> comb(int teeth, int16_t shift) {
  std::vector<Node> nodes;
  for (int i = 0; i < teeth; ++i) {
    nodes.push_back(makeNode(static_cast<int16_t>(i + shift), 0, 0, 1, leaf(0), leaf(1)));
  }
  // Spine node k (index teeth + k) has the tooth k on its left and the next
  // spine node on its right; the last spine node is the root.
  for (int k = teeth - 1; k >= 0; --k) {
    uint16_t next = k == teeth - 1 ? leaf(2) : static_cast<uint16_t>(teeth + (teeth - 2 - k));
    nodes.push_back(makeNode(0, static_cast<int16_t>(k), 1, 0, next, static_cast<uint16_t>(k)));
  }
  return nodes;
}

class EndToEnd : public ::testing::Test {
 protected:
  std::string write(const std::string& name,
                    std::vector<std::pair<const char*, TestLevel>> levels, const char* kind = "IWAD",
                    bool doom2Marker = true) {
    WadBuilder builder(kind);
    if (doom2Marker) builder.lump("SHT2A0");
    for (auto& [levelName, level] : levels) level.addTo(builder, levelName);
    return dir.write(name, builder);
  }
  ProcessResult run(std::vector<std::string> arguments, Streams streams = Streams::Apart) {
    arguments.insert(arguments.begin(), varnekBinary());
    return runProcess(arguments, streams);
  }
  TempDir dir;
};

TEST_F(EndToEnd, NoArgumentShowsTheUsage) {
  ProcessResult result = run({});
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kBanner + kUsageText);
}

TEST_F(EndToEnd, MatchingLevels) {
  std::string a = write("a.wad", {{"MAP01", TestLevel::withNodes(kTree)}, {"MAP02", TestLevel::withNodes(kTree)}});
  ProcessResult result = run({a, a});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kBanner);
}

TEST_F(EndToEnd, ReportWithANearMiss) {
  std::vector<Node> first = {makeNode(0, 0, 3, 2, leaf(0), leaf(1)), makeNode(0, 0, 0, 1, leaf(2), 0)};
  std::vector<Node> second = {makeNode(2, 1, -6, -4, leaf(1), leaf(0)), makeNode(0, 0, 0, 1, leaf(2), 0)};
  std::string a = write("a.wad", {{"MAP01", TestLevel::withNodes(first)}});
  write("b.wad", {{"MAP01", TestLevel::withNodes(second)}});
  ProcessResult result = run({a, dir.file("b"), "map01"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out,
            "tx = 0.666667  ty = 0.5\n"
            "\nL:"
            "\n    0 - (    0,    0) (    3,    2) L: S     1 R: S     0"
            "\n    0 - (    2,    1) (    3,    2) L: S     1 R: S     0");
  EXPECT_EQ(result.err, kBanner);
}

TEST_F(EndToEnd, ManyDifferencesNeverReadAsSuccess) {
  std::string a = write("a.wad", {{"MAP01", TestLevel::withNodes(comb(300, 0))}});
  std::string b = write("b.wad", {{"MAP01", TestLevel::withNodes(comb(300, 1))}});
  ProcessResult result = run({a, b});
  EXPECT_EQ(result.exitStatus, 254);  // 300 differences
  size_t headers = 0;
  for (size_t at = result.out.find(":\n"); at != std::string::npos; at = result.out.find(":\n", at + 1)) {
    ++headers;
  }
  EXPECT_EQ(headers, 300u);
}

TEST_F(EndToEnd, FilesThatCannotBeUsed) {
  std::string a = write("a.wad", {{"MAP01", TestLevel::withNodes(kTree)}});
  std::string junk = dir.writeBytes("junk.wad", {'W', 'A', 'D'});
  std::string heretic = dir.write("her.wad", WadBuilder("IWAD").lump("M_HTIC").lump("E1M1"));
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{dir.file("missing")}, kBanner + "The file " + dir.file("missing.wad") + " does not exist\n"},
      {{a, junk},
       kBanner + "Invalid WAD header type ' WAD' (expected 'IWAD' or 'PWAD')\n" + junk +
           " is not a valid WAD file\n"},
      {{a}, kBanner},
  };
  for (const Case& c : cases) {
    ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exitStatus, 24) << c.arguments.back();  // -1000
    EXPECT_EQ(result.out, "") << c.arguments.back();
    EXPECT_EQ(result.err, c.err) << c.arguments.back();
  }
  // A refused patch leaves a stack without the level: -1.
  ProcessResult refused = run({a, heretic + "+" + a});
  EXPECT_EQ(refused.exitStatus, 255);
  EXPECT_EQ(refused.err,
            kBanner + "ERROR: " + a + " is not a Heretic PWAD.\n\n" + "NODES structure is invalid\n");
}

// A FIFO would hold the open until a writer came: it is refused unopened,
// and so is a folder, in the words this command always had for a folder or
// a FIFO a writer held open (an empty header, not a valid WAD).  Each run
// is killed if it outlives the limit, so that a regression fails here.
TEST_F(EndToEnd, AFifoOrAFolderIsRefusedUnopened) {
  std::string a = write("a.wad", {{"MAP01", TestLevel::withNodes(kTree)}});
  ASSERT_EQ(mkfifo(dir.file("pipe.wad").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.file("folder.wad").c_str(), 0700), 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  auto notAWad = [](const std::string& name) {
    return "Invalid WAD header type '    ' (expected 'IWAD' or 'PWAD')\n" + name + " is not a valid WAD file\n";
  };
  const Case cases[] = {
      {{dir.file("pipe"), a}, kBanner + notAWad(dir.file("pipe.wad"))},
      {{a, dir.file("pipe.wad")}, kBanner + notAWad(dir.file("pipe.wad"))},
      {{dir.file("folder.wad"), a}, kBanner + notAWad(dir.file("folder.wad"))},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), varnekBinary());
    ProcessResult result = runProcess(arguments, Streams::Apart, std::chrono::seconds(60));
    EXPECT_FALSE(result.killed) << c.err;
    EXPECT_EQ(result.exitStatus, 24) << c.err;  // -1000, as for a missing file
    EXPECT_EQ(result.out, "") << c.err;
    EXPECT_EQ(result.err, c.err);
  }
}

// An error of level selection fails the run: with nothing else to count,
// the total of 0 becomes -1, exit status 255.
TEST_F(EndToEnd, LevelSelectionErrorsFailTheRun) {
  std::string a = write("a.wad", {{"MAP01", TestLevel::withNodes(kTree)}});
  WadBuilder many("IWAD");
  many.lump("SHT2A0");
  for (int i = 1; i <= 51; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "MAP%02d", i);
    TestLevel::withNodes(kTree).addTo(many, name);
  }
  std::string m = dir.write("many.wad", many);
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{a, a, "MAP01+FOO"}, "  FOO is not a valid name for a level\n\n"},
      {{a, a, "MAP01+MAP05"}, "  Could not find MAP05\n\n"},
      {{a, a, "MAP05", a, a}, "  Could not find MAP05\n\nUnable to find any valid levels in a.wad\n"},
      {{m, m}, "ERROR: Too many levels in WAD - ignoring MAP51!\n\n"},
  };
  for (const Case& c : cases) {
    ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exitStatus, 255) << c.err;
    EXPECT_EQ(result.out, "") << c.err;
    EXPECT_EQ(result.err, kBanner + c.err);
  }
}

TEST_F(EndToEnd, InvalidLevelsAndStreamOrder) {
  TestLevel broken = TestLevel::withNodes(kTree);
  broken.nodes = encodeNodes({makeNode(0, 0, 0, 0, leaf(0), 9), makeNode(0, 0, 0, 1, leaf(0), 0)});
  TestLevel neither = TestLevel::withNodes(kTree);
  neither.things = Bytes(15, 0);  // neither layout fits the sizes; both check out
  std::vector<Node> moved = kTree;
  moved[1].x = 65;
  std::string a = write("a.wad", {{"MAP01", broken}, {"MAP02", TestLevel::withNodes(kTree)}, {"MAP03", neither}});
  std::string b = write("b.wad", {{"MAP01", broken}, {"MAP02", TestLevel::withNodes(moved)}, {"MAP03", neither}});
  ProcessResult result = run({a, b}, Streams::Merged);
  // -1 + 1 + 0 = 0, but a run with an invalid level is failed: -1.
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.out, kBanner +
                            "NODES[0] is invalid (dx == dy == 0)\n"
                            "NODES[0].child[1] is invalid (9/2)\n"
                            "\n:"
                            "\n    1 - (   64,    0) (    0,    1) L: N     0 R: S     2"
                            "\n    1 - (   65,    0) (    0,    1) L: N     0 R: S     2"
                            "Argh!!!\nArgh!!!\n");
}

TEST_F(EndToEnd, PatchMergedOverTheMainWad) {
  std::vector<Node> moved = kTree;
  moved[1].x = 65;
  std::string base = write("base.wad", {{"MAP01", TestLevel::withNodes(kTree)}, {"MAP02", TestLevel::withNodes(kTree)}});
  std::string patch = write("patch.wad", {{"MAP02", TestLevel::withNodes(moved)}}, "PWAD", false);
  ProcessResult result = run({base + "+" + dir.file("patch"), base});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out,
            "\n:"
            "\n    1 - (   65,    0) (    0,    1) L: N     0 R: S     2"
            "\n    1 - (   64,    0) (    0,    1) L: N     0 R: S     2");
  EXPECT_EQ(result.err, kBanner);
}

}  // namespace
}  // namespace varnek
