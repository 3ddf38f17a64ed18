// varnek-tree run as a script would run it: WADs built here, every stream
// and the exit status compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "testing/node_encoders.h"
#include "testing/run_process.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "tree/tree.h"

namespace varnek {
namespace {

using namespace varnek::testing;

const std::string kTryHelp = "Try 'varnek-tree --help' for more information.\n";

// Root: the line y = 0 pointing towards +x; its right side a vertical node
// at x = 64, its left side subsector 2.
const std::vector<Node> kTree = {makeNode(64, 0, 0, 1, leaf(0), leaf(1)), makeNode(0, 0, 1, 0, 0, leaf(2))};

// The same tree as XNOD, with the root's direction reversed and longer (so
// its children swap) and other subsector numbers.
tree::Tree extendedTree(int32_t innerX) {
  tree::Tree result;
  result.format = tree::TreeFormat::Xnod;
  result.vertices.resize(4);
  result.ownVertexCount = 4;
  for (uint32_t i = 0; i < 3; ++i) {
    result.subsectors.push_back(tree::TreeSubsector{i, 1});
    result.segs.push_back(tree::TreeSeg{0, 1, 0, 0, tree::kNoPartner});
  }
  tree::TreeNode inner;
  inner.x = tree::fixedFromInt(innerX);
  inner.dy = tree::fixedFromInt(1);
  // The leaves are numbered backwards against kTree: its subsectors 0, 1 and 2 are 2, 1 and 0
  // here. The true marks a subsector, false a node. A comparison by number would find every outer
  // leaf different, so "same" for this tree shows that only the shape and the partition lines
  // count.
  inner.child[0] = {2, true};
  inner.child[1] = {1, true};
  tree::TreeNode root;
  // Starting at (5, 0) and running by (-16, 0), this is still the line y = 0, only with another
  // origin, length and sense. Reversed, its right side is kTree's left, which is why the lone leaf
  // sits in child[0] and the inner node in child[1].
  root.x = tree::fixedFromInt(5);
  root.dx = tree::fixedFromInt(-16);
  root.child[0] = {0, true};
  root.child[1] = {0, false};
  // The order is fixed by the references: the root's child {0, false} means the node at index 0,
  // so inner comes first and the root last.
  result.nodes = {inner, root};
  return result;
}

// A level whose map data is kTree's but whose nodes are the extended tree. With innerX 64 it
// partitions the plane as kTree does; any other value moves the inner line and makes one
// difference.
TestLevel extendedLevel(int32_t innerX) {
  TestLevel level = TestLevel::withNodes(kTree);
  level.nodes = encodeExtended(extendedTree(innerX), tree::TreeFormat::Xnod);
  // The XNOD data brings its own segs and subsectors, so the vanilla lumps are left empty.
  level.segs.clear();
  level.subSectors.clear();
  return level;
}

// Gives each test two WADs in a temporary folder of its own and a way to run the built binary on
// them. The binary runs as a separate process, so the tests see what a script would see: two
// streams and a status. Throughout, status 0 means all levels same, 1 a difference, and 2 trouble
// of some kind, usage errors included.
class TreeCli : public ::testing::Test {
 protected:
  // Writes the levels in the order given, and returns the path that the tests pass on the command
  // line.
  std::string write(const std::string& name, const std::vector<std::pair<const char*, TestLevel>>& levels) {
    WadBuilder builder("PWAD");
    for (const auto& [levelName, level] : levels) level.addTo(builder, levelName);
    return dir.write(name, builder);
  }
  ProcessResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), VARNEK_TREE_BINARY);
    return runProcess(arguments);
  }
  void SetUp() override {
    // Both levels of a.wad are the same vanilla tree. In b.wad MAP01 has its inner line at x = 64
    // as well, while MAP02 has it at 63, so comparing the two files gives one level that is the
    // same and one that differs.
    a = write("a.wad", {{"MAP01", TestLevel::withNodes(kTree)}, {"MAP02", TestLevel::withNodes(kTree)}});
    b = write("b.wad", {{"MAP01", extendedLevel(64)}, {"MAP02", extendedLevel(63)}});
  }
  TempDir dir;
  std::string a, b;
};

// What diff prints for a.wad against b.wad. The path R is the right side of the root as tree 1 has
// it, although b.wad stores that node as its root's left child. The two numbered lines still show
// each node with its file's own subsector numbers, 0 and 1 against 2 and 1, of which only the x,
// 64 against 63, is the difference.
const char* kDifferentReport =
    "MAP01: vanilla 2 nodes, XNOD 2 nodes: same\n"
    "MAP02: vanilla 2 nodes, XNOD 2 nodes: 1 difference\n"
    "  R: partitions differ\n"
    "    1: node 0 (64, 0) direction (0, 1), right subsector 0, left subsector 1\n"
    "    2: node 0 (63, 0) direction (0, 1), right subsector 2, left subsector 1\n"
    "2 levels: 1 same, 1 different, 0 trouble; 1 difference\n";

TEST_F(TreeCli, SameAndDifferentLevelsAcrossFormats) {
  // Also covers the forgiving spellings: the file named without its .wad, and the level in lower
  // case. Naming MAP01 alone leaves the differing MAP02 out, so the status is 0.
  ProcessResult same = run({"diff", a, dir.file("b"), "map01"});
  EXPECT_EQ(same.err, "");
  EXPECT_EQ(same.out, "MAP01: vanilla 2 nodes, XNOD 2 nodes: same\n1 level: 1 same, 0 different, 0 trouble; 0 differences\n");
  EXPECT_EQ(same.exitStatus, 0);

  ProcessResult different = run({"diff", a, b});
  EXPECT_EQ(different.err, "");
  EXPECT_EQ(different.out, kDifferentReport);
  EXPECT_EQ(different.exitStatus, 1);

  // The same through a range, with options after the operands; quiet keeps
  // only the status.
  EXPECT_EQ(run({"diff", a, b, "Map01-MAP02", "--color=never"}).out, kDifferentReport);
  ProcessResult quiet = run({"diff", "-q", a, b});
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.exitStatus, 1);
}

// These levels' one line has both ends at (0, 0): the bounds have no area,
// so every leaf is empty and none is identical to anything.  --regions adds
// a block and a summary line; the exit status stays the walk's.
TEST_F(TreeCli, RegionsOfLeavesWithoutArea) {
  ProcessResult result = run({"diff", "--regions", a, b});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "MAP01: vanilla 2 nodes, XNOD 2 nodes: same\n"
            "  leaves: 3 and 3 (3 and 3 empty), 0 identical: 0% of tree 1's area (0 of 0)\n"
            "MAP02: vanilla 2 nodes, XNOD 2 nodes: 1 difference\n"
            "  leaves: 3 and 3 (3 and 3 empty), 0 identical: 0% of tree 1's area (0 of 0)\n"
            "  R: partitions differ\n"
            "    1: node 0 (64, 0) direction (0, 1), right subsector 0, left subsector 1\n"
            "    2: node 0 (63, 0) direction (0, 1), right subsector 2, left subsector 1\n"
            "2 levels: 1 same, 1 different, 0 trouble; 1 difference\n"
            "leaves over 2 levels: 6 and 6, 0 identical: 0% of tree 1's area\n");
  EXPECT_EQ(result.exitStatus, 1);
  // A set against itself: leaves without area are never identical, yet the status is 0, since only
  // the walk over the partitions decides it.
  EXPECT_EQ(run({"diff", "--regions", a, a}).exitStatus, 0);
  ProcessResult json = run({"diff", "--regions", "--format=json", a, b, "MAP01"});
  EXPECT_EQ(json.exitStatus, 0);
  std::istringstream in(json.out);
  std::string line;
  // One JSON object per line: the level first, then the summary read further down. ASSERT stops
  // the test here, as parsing a line that was not read would only throw.
  ASSERT_TRUE(std::getline(in, line));
  const nlohmann::json level = nlohmann::json::parse(line);
  const nlohmann::json& regions = level["regions"];
  EXPECT_EQ(regions["compared"], true);
  EXPECT_EQ(regions["trees"][0]["leaves"], 3);
  EXPECT_EQ(regions["trees"][1]["empty"], 3);
  // The exact area is a string, not a number, unlike the counts around it.
  EXPECT_EQ(regions["trees"][0]["area_exact"], "0");
  EXPECT_EQ(regions["trees"][0]["polygons"], "ok");
  EXPECT_TRUE(regions["trees"][0]["problem"].is_null());
  EXPECT_EQ(regions["identical"], 0);
  EXPECT_EQ(regions["pairs"], nlohmann::json::array());
  ASSERT_TRUE(std::getline(in, line));
  const nlohmann::json summary = nlohmann::json::parse(line);
  EXPECT_EQ(summary["summary"]["regions"]["levels"], 1);
  EXPECT_EQ(summary["summary"]["regions"]["leaves"], nlohmann::json::array({3, 3}));
  // Without --regions, no regions at all.
  EXPECT_EQ(run({"diff", "--format=json", a, b}).out.find("regions"), std::string::npos);
}

TEST_F(TreeCli, TroubleWinsOverDifferences) {
  // Three kinds of argument at once: a level that differs, a level neither file has, and a range
  // that matches nothing. The difference alone would give status 1; the missing ones raise it to
  // 2.
  ProcessResult result = run({"diff", a, b, "MAP02", "e1m1", "map05-map07"});
  EXPECT_EQ(result.err,
            "varnek-tree: a.wad: no level in MAP05-MAP07\n"
            "varnek-tree: a.wad: E1M1: no level E1M1\n"
            "varnek-tree: b.wad: E1M1: no level E1M1\n");
  // E1M1 counts as a level in trouble and gets a line of its own. The empty range gets only its
  // message on standard error, so the total is 2 levels, not 3 or more.
  EXPECT_EQ(result.out,
            "MAP02: vanilla 2 nodes, XNOD 2 nodes: 1 difference\n"
            "  R: partitions differ\n"
            "    1: node 0 (64, 0) direction (0, 1), right subsector 0, left subsector 1\n"
            "    2: node 0 (63, 0) direction (0, 1), right subsector 2, left subsector 1\n"
            "E1M1: missing, missing: missing\n"
            "2 levels: 0 same, 1 different, 1 trouble; 1 difference\n");
  EXPECT_EQ(result.exitStatus, 2);

  // A vanilla-only level has no GL tree: missing, whatever the loader says why.
  ProcessResult gl = run({"diff", "--tree=gl", a, a, "MAP01"});
  EXPECT_EQ(gl.out, "MAP01: missing, missing: missing\n1 level: 0 same, 0 different, 1 trouble; 0 differences\n");
  EXPECT_NE(gl.err, "");
  EXPECT_EQ(gl.exitStatus, 2);

  // The name is given without its extension, and the message names the file with .wad added.
  ProcessResult noFile = run({"diff", a, dir.file("nowhere")});
  EXPECT_EQ(noFile.out, "");
  EXPECT_EQ(noFile.err, "varnek-tree: cannot open '" + dir.file("nowhere.wad") + "': no such file\n");
  EXPECT_EQ(noFile.exitStatus, 2);
}

// Opening a FIFO waits for a writer: a run given one must end at once,
// refusing it as it refuses a folder, without opening either.  Each run is
// killed if it outlives the limit, so that a regression fails here.
TEST_F(TreeCli, AFifoOrAFolderIsRefusedUnopened) {
  ASSERT_EQ(mkfifo(dir.file("pipe.wad").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.wad"));
  const std::string pipeRefused = "varnek-tree: cannot open '" + dir.file("pipe.wad") + "': not a regular file\n";
  const std::string folderRefused =
      "varnek-tree: cannot open '" + dir.file("folder.wad") + "': not a regular file\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // Each place a name can take: with and without .wad, as the second set, and as the first or a
  // later member of a set joined with "+". The good files beside them show that one bad member is
  // enough to refuse the run.
  const Case cases[] = {
      {{"stats", dir.file("pipe.wad")}, pipeRefused},
      {{"stats", dir.file("pipe")}, pipeRefused},
      {{"diff", a, dir.file("pipe.wad")}, pipeRefused},
      {{"diff", dir.file("pipe") + "+" + a, b}, pipeRefused},
      {{"stats", dir.file("folder.wad")}, folderRefused},
      {{"diff", a + "+" + dir.file("folder"), b}, folderRefused},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), VARNEK_TREE_BINARY);
    // Called directly instead of through run, which has no time limit to pass.
    ProcessResult result = runProcess(arguments, Streams::Apart, std::chrono::seconds(60));
    EXPECT_FALSE(result.killed) << c.arguments.back();
    EXPECT_EQ(result.out, "") << c.arguments.back();
    EXPECT_EQ(result.err, c.err) << c.arguments.back();
    EXPECT_EQ(result.exitStatus, 2) << c.arguments.back();
  }
}

TEST_F(TreeCli, JsonLinesParseBack) {
  ProcessResult result = run({"diff", "--format=json", a, b});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 1);
  std::vector<nlohmann::json> lines;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) {
    // The false turns exceptions off: a bad line comes back as a discarded value, and the
    // assertion below can then print it.
    lines.push_back(nlohmann::json::parse(line, nullptr, false));
    ASSERT_FALSE(lines.back().is_discarded()) << line;
  }
  // Two levels and the summary.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["verdict"], "same");
  EXPECT_EQ(lines[0]["sides"][1]["format"], "XNOD");
  EXPECT_EQ(lines[0]["sides"][1]["subsectors"], 3);
  EXPECT_EQ(lines[1]["level"], "MAP02");
  // Compared as parsed values, so the order of keys and the spacing in the output are free.
  // Coordinates are strings, while subsector numbers are numbers.
  EXPECT_EQ(lines[1]["differences"],
            nlohmann::json::parse(R"([{"path":"R","kind":"partition","nodes":[
              {"index":0,"x":"64","y":"0","dx":"0","dy":"1","right":{"subsector":0},"left":{"subsector":1}},
              {"index":0,"x":"63","y":"0","dx":"0","dy":"1","right":{"subsector":2},"left":{"subsector":1}}]}])"));
  EXPECT_EQ(lines[2],
            nlohmann::json::parse(R"({"summary":{"levels":2,"same":1,"different":1,"trouble":0,"differences":1}})"));
}

TEST_F(TreeCli, UsageErrorsHelpAndVersion) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, "missing command"},
      {{"paint"}, "unknown command 'paint'"},
      {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
      {{"diff", "a.wad"}, "missing SET2"},
      {{"diff", "--format=xml", "a", "b"}, "invalid argument 'xml' for '--format' (valid: text, json)"},
      {{"diff", "a", "b", "map01-e1m1"},
       "level range 'map01-e1m1' does not run between two MAPxx or two ExMy names"},
  };
  for (const Case& c : cases) {
    ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "varnek-tree: " + c.message + "\n" + kTryHelp);
    EXPECT_EQ(result.exitStatus, 2);
  }
  ProcessResult version = run({"--version"});
  EXPECT_EQ(version.out, "varnek-tree " VARNEK_TREE_VERSION "\n");
  EXPECT_EQ(version.exitStatus, 0);
  ProcessResult help = run({"diff", "--help"});
  // rfind with position 0 can match only at the start, so this asks whether the help begins with
  // the usage line.
  EXPECT_EQ(help.out.rfind("Usage: varnek-tree diff [OPTIONS] SET1 SET2 [LEVEL...]\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.exitStatus, 0);
}

// An unknown lump inside a level (an empty FOO after MAP01's LINEDEFS)
// neither ends MAP01 nor becomes a level: MAP01 compares as without it.
TEST_F(TreeCli, AnUnknownLumpInsideALevelIsSkipped) {
  const TestLevel level = TestLevel::withNodes(kTree);
  WadBuilder builder("PWAD");
  // Spelled out lump by lump, since addTo leaves no way to slip FOO in between LINEDEFS and
  // SIDEDEFS.
  builder.lump("MAP01").lump("THINGS", level.things).lump("LINEDEFS", level.lineDefs).lump("FOO");
  builder.lump("SIDEDEFS", level.sideDefs)
      .lump("VERTEXES", level.vertexes)
      .lump("SEGS", level.segs)
      .lump("SSECTORS", level.subSectors)
      .lump("NODES", level.nodes)
      .lump("SECTORS", level.sectors)
      .lump("REJECT", level.reject)
      .lump("BLOCKMAP", level.blockMap);
  TestLevel::withNodes(kTree).addTo(builder, "MAP02");
  const std::string foo = dir.write("foo.wad", builder);
  ProcessResult result = run({"diff", foo, b});
  EXPECT_EQ(result.err, "varnek-tree: foo.wad: warning: level MAP01 in '" + foo +
                            "' holds a lump FOO of no level role: it is skipped\n");
  // The whole report is that of a.wad, and the warning does not raise the status: the 1 comes from
  // MAP02's difference.
  EXPECT_EQ(result.out, kDifferentReport);
  EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(TreeCli, ARunOfNoLevelFails) {
  WadBuilder empty("PWAD");
  // A valid WAD with one lump and no level marker, so the run fails for want of levels and not for
  // a bad file.
  empty.lump("PLAYPAL");
  const std::string none = dir.write("none.wad", empty);
  struct Case {
    std::vector<std::string> arguments;
    std::string lastLine;
  } cases[] = {
      {{"diff", none, a}, "varnek-tree: no level to compare\n"},
      {{"stats", none}, "varnek-tree: no level to measure\n"},
      {{"stats", none, b}, "varnek-tree: no level to measure\n"},
      {{"draw", none, "MAP01", "-o", dir.file("none.svg")}, "varnek-tree: MAP01: no picture\n"},
      {{"check", none}, "varnek-tree: no level to check\n"},
      {{"report", none, a, "-o", dir.file("none-report")}, "varnek-tree: no level to compare\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    // Must hold before the next line: with a shorter err the subtraction would wrap round and
    // substr would throw. Only the end is compared, because other messages may come first.
    ASSERT_GE(result.err.size(), c.lastLine.size());
    EXPECT_EQ(result.err.substr(result.err.size() - c.lastLine.size()), c.lastLine) << result.err;
  }
  // A report without levels must not leave an index page behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("none-report/index.html")));
}

TEST_F(TreeCli, HelpAndVersionReportAFailedWrite) {
  // Alone and after each verb, which all end their parse the same way.
  for (const char* redirect : {">/dev/full", ">&-"}) {
    for (const char* option : {"--help", "--version", "diff --help", "stats --version", "check --help",
                               "check --version", "draw --help", "report --help", "report --version"}) {
      SCOPED_TRACE(std::string(option) + " " + redirect);
      // The word after the script becomes $0, here the binary. The option is pasted in unquoted so
      // that "diff --help" splits into two arguments, and exec makes the status seen here the
      // program's, not the shell's.
      ProcessResult result =
          runProcess({"/bin/sh", "-c", std::string("exec \"$0\" ") + option + " " + redirect, VARNEK_TREE_BINARY});
      EXPECT_EQ(result.err, "varnek-tree: write error on standard output\n");
      EXPECT_EQ(result.exitStatus, 2);
    }
  }
}

// Every verb's report ends through one run end: a report that cannot be
// written is trouble, said once; a quiet run writes nothing, so a full
// disk leaves its status as it was.  report writes its pages either way.
TEST_F(TreeCli, VerbsReportAFailedWriteOfTheirReport) {
  // The arguments after VARNEK_TREE_BINARY, standard output sent to `out`.
  auto runTo = [](const std::vector<std::string>& arguments, const char* out) {
    // The arguments go in as positional parameters, so the shell does not split or expand paths.
    // For {"check", a} and /dev/full the script becomes: exec "$0" "$1" "$2" >/dev/full.
    std::vector<std::string> process = {"/bin/sh", "-c", "exec \"$0\"", VARNEK_TREE_BINARY};
    for (size_t k = 0; k < arguments.size(); ++k) {
      process[2] += " \"$" + std::to_string(k + 1) + "\"";
      process.push_back(arguments[k]);
    }
    process[2] += std::string(" >") + out;
    return runProcess(process);
  };
  struct Case {
    std::vector<std::string> arguments;
    // Whether the verb is also run with -q; the stats cases are not.
    bool quietToo;
  } cases[] = {
      {{"diff", a, b}, true},
      {{"stats", a, b}, false},
      {{"stats", "--format=csv", a}, false},
      {{"check", a}, true},
      {{"report", a, b, "-o", dir.file("full-report")}, true},
  };
  const std::string failed = "varnek-tree: write error on standard output\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    ProcessResult full = runTo(c.arguments, "/dev/full");
    EXPECT_EQ(full.exitStatus, 2);
    // Guards the line below: with err one character too short, the difference would wrap to npos,
    // which is also what find returns for no match, and the check would pass.
    ASSERT_GE(full.err.size(), failed.size());
    // find gives the first occurrence, so its being at the very end proves both that the message
    // comes last and that it is said once.
    EXPECT_EQ(full.err.find(failed), full.err.size() - failed.size()) << full.err;
    if (!c.quietToo) continue;
    std::vector<std::string> quietArguments = c.arguments;
    // Placed after the verb, which is argument 0.
    quietArguments.insert(quietArguments.begin() + 1, "-q");
    // The same quiet run with a working output serves as the yardstick: the run on the full device
    // must give the same messages and status. That status is 1 for the differing sets and may not
    // be 2, or the failed write would have shown through.
    ProcessResult piped = runTo(quietArguments, "/dev/stdout");
    EXPECT_EQ(piped.out, "");
    ProcessResult quiet = runTo(quietArguments, "/dev/full");
    EXPECT_EQ(quiet.err, piped.err);
    EXPECT_EQ(quiet.exitStatus, piped.exitStatus);
    EXPECT_NE(quiet.exitStatus, 2) << quiet.err;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.file("full-report/index.html")));
}

TEST_F(TreeCli, RunningOutOfFileDescriptorsIsSaid) {
  // Every WAD of a set stays open: with room for few descriptors the
  // later ones cannot open, though they are readable.
  std::string set = a;
  // The set names a.wad 21 times, well above the limit of 12 descriptors set below, part of which
  // the standard streams already use.
  for (int k = 0; k < 20; ++k) set += "+" + a;
  // The limit set in the shell carries over exec to the program.
  ProcessResult result = runProcess({"/bin/sh", "-c", "ulimit -n 12; exec \"$0\" diff \"$1\" \"$2\"",
                                     VARNEK_TREE_BINARY, set, b});
  EXPECT_EQ(result.out, "");
  // The reason given is the lack of descriptors, not a missing or unreadable file, and the run
  // stops at the first WAD that fails: one message, no report.
  EXPECT_EQ(result.err, "varnek-tree: cannot open '" + a + "': too many open files\n");
  EXPECT_EQ(result.exitStatus, 2);
}

}  // namespace
}  // namespace varnek
