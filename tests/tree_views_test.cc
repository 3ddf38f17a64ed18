// varnek-tree's stats and draw verbs, and diff over threads, run as a user
// would run them: WADs built here, and Freedoom's levels rebuilt by zdbsp.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "render/svg_picture.h"
#include "testing/run_process.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "tests/corpus/corpus_files.h"
#include "tests/corpus/require_corpus.h"
#include "tree/level_index.h"
#include "tree/load_tree.h"
#include "tree/wad_set.h"

namespace varnek {
namespace {

using namespace varnek::testing;

// A chain of `length` nodes: node k's right side is node k - 1 (subsector 0
// for the first), its left side subsector k + 1; lines x = k * 8.
TestLevel chainLevel(uint16_t length) {
  // The nodes go in from the bottom of the chain up, so a right child k - 1 is already stored when
  // node k names it, and the last node is the root. A length of 3 gives nodes 0, 1 and 2 and
  // leaves 0 to 3: leaves 0 and 1 lie three levels down, leaf 2 two, leaf 3 one. The depths and
  // counts the tests expect come from this shape.
  std::vector<Node> nodes;
  for (uint16_t k = 0; k < length; ++k) {
    nodes.push_back(makeNode(static_cast<int16_t>(8 * k), 0, 0, 1, k == 0 ? leaf(0) : k - 1, leaf(k + 1)));
  }
  return TestLevel::withNodes(nodes);
}

// A complete tree `depth` levels deep, stored children first, of vertical
// partitions; with `turned`, the partitions of its deepest level are
// horizontal instead: one difference for each of those nodes.
TestLevel completeLevel(int depth, bool turned) {
  std::vector<Node> nodes;
  uint16_t leaves = 0;
  // The nodes are numbered as in a heap: the root is 1 and the children of h are 2h and 2h + 1, so
  // a number of 1 << depth or more is a leaf. The lambda takes itself as a parameter because an
  // auto variable cannot be named in its own initializer.
  auto grow = [&](auto& self, uint32_t heap) -> uint16_t {
    if (heap >= (1u << depth)) return leaf(leaves++);
    // Both subtrees are built before their parent is pushed, so their indexes are known here and
    // the root ends up last. The right one is built first, so the leaves are numbered from right
    // to left across the tree.
    const uint16_t right = self(self, 2 * heap), left = self(self, 2 * heap + 1);
    const bool deepest = heap >= (1u << (depth - 1));
    // Each node gets its own x, and it must fit a signed 16-bit coordinate. At depth 14 the heap
    // numbers run from 1 to 16383, which gives x from -16382 to 16382. A much deeper tree would
    // leave that range.
    const int16_t x = static_cast<int16_t>(2 * static_cast<int32_t>(heap) - 16384);
    nodes.push_back(turned && deepest ? makeNode(x, 0, 1, 0, right, left) : makeNode(x, 0, 0, 1, right, left));
    return static_cast<uint16_t>(nodes.size() - 1);
  };
  grow(grow, 1);
  return TestLevel::withNodes(nodes);
}

// Parses output that holds one JSON value per line. A line that does not parse fails the test but
// still takes its place in the result, so the indexes that callers use keep matching the output's
// lines.
std::vector<nlohmann::json> jsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The last argument turns exceptions off: bad input comes back as a discarded value, which the
    // next line reports together with the text of the line.
    lines.push_back(nlohmann::json::parse(line, nullptr, false));
    EXPECT_FALSE(lines.back().is_discarded()) << line;
  }
  return lines;
}

// The fixture the tests of hand-built WADs share. Its tests write WADs into a temporary folder,
// run the real varnek-tree binary on them and judge the exit status, both output streams and the
// files written. GoogleTest makes a new fixture object for each test, so a test may add to or
// change the folder without touching another test's files. In the tests here, status 0 goes with
// success, 1 with trees that differ, and 2 with trouble or a usage error.
class TreeViews : public ::testing::Test {
 protected:
  // Levels are added in the order given and names are not checked for duplicates, which lets a
  // test build a WAD holding MAP01 twice. The result is the path to pass to run().
  std::string write(const std::string& name, const std::vector<std::pair<std::string, TestLevel>>& levels) {
    WadBuilder builder("PWAD");
    for (const auto& [levelName, level] : levels) level.addTo(builder, levelName);
    return dir.write(name, builder);
  }
  // The argument list is taken by value, so putting the binary's path in front leaves the caller's
  // list alone. That matters where a test runs the same list of cases in a loop.
  ProcessResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), VARNEK_TREE_BINARY);
    return runProcess(arguments);
  }
  // The two sets are made to disagree in two ways: MAP01 has 3 nodes in a.wad and 5 in b.wad, and
  // MAP02 is in a.wad alone. A run over MAP01 shows a difference, and a run over whole sets shows
  // a missing level.
  void SetUp() override {
    a = write("a.wad", {{"MAP01", chainLevel(3)}, {"MAP02", chainLevel(1)}});
    b = write("b.wad", {{"MAP01", chainLevel(5)}});
  }
  TempDir dir;
  std::string a, b;
};

// The expected figures follow from chainLevel(3): 3 nodes, 4 leaves and one seg per leaf. The
// ideal depth is log2 of 4 leaves, which is 2, and the mean is (3 + 3 + 2 + 1) / 4 = 2.25. Both
// are exact in binary, so plain equality works.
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
  // The vanilla record sizes: 28 bytes for a node, 4 for a subsector and 12 for a seg, so 84 + 16
  // + 48 = 148 bytes.
  EXPECT_EQ(side["lumpBytes"], 3 * 28 + 4 * 4 + 4 * 12);
  EXPECT_TRUE(lines[0]["change"].is_null());

  // With no level named, both levels of a.wad are reported. MAP02 has nothing to be compared with,
  // so the run ends with status 2, yet its line is still printed with the side marked missing and
  // no change.
  ProcessResult two = run({"stats", "--format=json", a, b});
  EXPECT_EQ(two.exitStatus, 2);  // MAP02 is missing from b
  EXPECT_NE(two.err.find("b.wad: no level MAP02"), std::string::npos) << two.err;
  lines = jsonLines(two.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["sides"][1]["nodes"], 5);
  // The change is the second set less the first: 5 - 3 = 2 nodes, and likewise 5 - 3 = 2 for the
  // greatest depth.
  EXPECT_EQ(lines[0]["change"]["nodes"], 2);
  EXPECT_EQ(lines[0]["change"]["maxDepth"], 2);
  EXPECT_EQ(lines[1]["sides"][1]["status"], "missing");
  EXPECT_TRUE(lines[1]["change"].is_null());
}

TEST_F(TreeViews, StatsAsTextAndCsv) {
  ProcessResult text = run({"stats", a, b, "MAP01"});
  ASSERT_EQ(text.exitStatus, 0) << text.err;
  // Takes the output up to the end of the first line that mentions nodes: the inner search finds
  // that word, the outer one the line break after it, and the 1 keeps the break. The rows below
  // are left unchecked, so adding a measure there does not break this test.
  EXPECT_EQ(text.out.substr(0, text.out.find('\n', text.out.find("nodes")) + 1),
            "MAP01                  a.wad    b.wad    change\n"
            "  format               vanilla  vanilla\n"
            "  nodes                3        5        +2\n");
  // The level's four vertices: its one line ends at two, so two were added.
  ProcessResult csv = run({"stats", "--format=csv", a});
  ASSERT_EQ(csv.exitStatus, 0) << csv.err;
  // The whole output is compared, so a new, renamed or moved column must be changed here too. Rows
  // end in CR LF. For MAP02, one node, two subsectors and two segs make 28 + 8 + 24 = 60 lump
  // bytes, and two leaves have an ideal depth of log2 2 = 1.
  EXPECT_EQ(csv.out,
            "level,set,status,format,nodes,subsectors,segs,minisegs,addedVertices,splitSegs,"
            "maxDepth,meanDepth,idealDepth,unbalanced,lumpBytes,segsOffLineDef,largestOffLineDef,"
            "leavesOutOfBox,largestOutOfBox\r\n"
            "MAP01,a.wad,ok,vanilla,3,4,4,0,2,3,3,2.250,2.000,0.333,148,0,0,0,0\r\n"
            "MAP02,a.wad,ok,vanilla,1,2,2,0,2,1,1,1.000,1.000,0.000,60,0,0,0,0\r\n");
}

// The first set is read once to tell a second set from a level name; its
// warnings must still show, once, whichever way the operands are taken.
TEST_F(TreeViews, StatsTellsTheFirstSetsWarningsOnce) {
  const std::string twice = write("twice.wad", {{"MAP01", chainLevel(3)}, {"MAP01", chainLevel(5)}});
  const std::string warning = "level MAP01 appears twice";
  // The three operand lists take the three readings of the command line: one set with all its
  // levels, a set and a level name, and two sets.
  for (const std::vector<std::string>& operands : {std::vector<std::string>{twice},
                                                    std::vector<std::string>{twice, "MAP01"},
                                                    std::vector<std::string>{twice, b}}) {
    std::vector<std::string> arguments{"stats", "--format=csv"};
    arguments.insert(arguments.end(), operands.begin(), operands.end());
    ProcessResult result = run(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const size_t at = result.err.find(warning);
    EXPECT_NE(at, std::string::npos) << operands.size() << " operands: " << result.err;
    // The second search starts one character past the first hit, so it fails if the warning was
    // printed again.
    EXPECT_EQ(result.err.find(warning, at + 1), std::string::npos) << result.err;
    // Five nodes show that the later of the two MAP01 entries is the one measured; the earlier one
    // has three.
    EXPECT_NE(result.out.find("MAP01,twice.wad,ok,vanilla,5,"), std::string::npos) << result.out;
  }
}

// Each case is compared with the whole of standard error. The operands a and b name no files the
// test made, so an attempt to open them ahead of the argument check would show up as a different
// message.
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
  // A level a.wad lacks is taken for SET2, and both readings are told.
  ProcessResult typo = run({"stats", a, "MAP09"});
  EXPECT_EQ(typo.exitStatus, 2);
  EXPECT_EQ(typo.err, "varnek-tree: cannot open 'MAP09.wad': no such file\nvarnek-tree: a.wad: no level MAP09 either\n");
}

// Levels with more differences than a worker renders itself, among levels
// with few: the report comes out the same on one thread and on four.
TEST_F(TreeViews, JobsKeepTheOrderOfLevelsWithManyDifferences) {
  // A complete tree of depth 14 has 2^14 - 1 = 16383 nodes, and 2^13 = 8192 of them are on the
  // deepest level, the one that turning changes. The short chains between the two big levels would
  // overtake them on several threads if results were printed as they finished.
  const std::string one = write("wide1.wad", {{"MAP01", completeLevel(14, false)},
                                              {"MAP02", chainLevel(7)},
                                              {"MAP03", completeLevel(14, false)},
                                              {"MAP04", chainLevel(9)}});
  const std::string two = write("wide2.wad", {{"MAP01", completeLevel(14, true)},
                                              {"MAP02", chainLevel(7)},
                                              {"MAP03", completeLevel(14, true)},
                                              {"MAP04", chainLevel(8)}});
  for (const char* format : {"--format=text", "--format=json"}) {
    ProcessResult single = run({"diff", "--jobs=1", format, one, two});
    // The same option is spelled in its short form here, so this run covers that spelling as well
    // as the thread count.
    ProcessResult four = run({"diff", "-j4", format, one, two});
    EXPECT_EQ(single.exitStatus, 1) << single.err;
    EXPECT_EQ(four.exitStatus, 1);
    EXPECT_EQ(four.out, single.out) << format;
    if (std::string(format) == "--format=json") {
      std::vector<nlohmann::json> lines = jsonLines(single.out);
      // Four levels and a closing summary line make five.
      ASSERT_EQ(lines.size(), 5u);
      EXPECT_EQ(lines[0]["differences"].size(), 8192u);
      EXPECT_EQ(lines[1]["verdict"], "same");
      EXPECT_EQ(lines[2]["differences"].size(), 8192u);
      // Chains of 9 and 8 nodes have their roots at x = 64 and x = 56, so the trees part at the
      // root and that counts as one difference, not one per node below it.
      EXPECT_EQ(lines[3]["differences"].size(), 1u);
      EXPECT_EQ(lines[4]["summary"]["differences"], 8192u * 2 + 1);
    } else {
      EXPECT_NE(single.out.find("MAP03: vanilla 16383 nodes, vanilla 16383 nodes: 8192 differences\n"),
                std::string::npos);
    }
  }
}

// Forty levels of uneven size, so that threads finish out of order: chains
// of 1 to 300 nodes, every third one a node longer in `second`.
void unevenLevels(std::vector<std::pair<std::string, TestLevel>>* first,
                  std::vector<std::pair<std::string, TestLevel>>* second) {
  // Multiplying by 37 and taking the rest by 300 scatters the sizes: level 1 gets 38 nodes, level
  // 8 gets 297 and level 9 falls back to 34. The multiples of three from 3 to 39 get one node more
  // in the second list, so 13 of the 40 levels differ. The names are padded to two digits to fit
  // the MAPxx form.
  for (uint16_t k = 1; k <= 40; ++k) {
    const std::string name = "MAP" + std::string(k < 10 ? "0" : "") + std::to_string(k);
    first->push_back({name, chainLevel(static_cast<uint16_t>(1 + (k * 37) % 300))});
    second->push_back({name, chainLevel(static_cast<uint16_t>(1 + (k * 37) % 300 + (k % 3 == 0)))});
  }
}

TEST_F(TreeViews, JobsKeepTheOutputByteForByte) {
  std::vector<std::pair<std::string, TestLevel>> first, second;
  unevenLevels(&first, &second);
  const std::string many1 = write("many1.wad", first);
  const std::string many2 = write("many2.wad", second);
  for (const char* verb : {"diff", "stats"}) {
    for (const char* format : {"--format=text", "--format=json"}) {
      ProcessResult one = run({verb, "--jobs=1", format, many1, many2});
      ProcessResult eight = run({verb, "-j", "8", format, many1, many2});
      // The sets differ, which makes diff end with 1, while stats only measures both sides and
      // ends with 0.
      EXPECT_EQ(one.exitStatus, std::string(verb) == "diff" ? 1 : 0) << one.err;
      EXPECT_EQ(eight.exitStatus, one.exitStatus);
      EXPECT_EQ(eight.out, one.out) << verb << " " << format;
      // Standard error must match as well, so messages may not depend on the number of threads
      // either.
      EXPECT_EQ(eight.err, one.err);
      // Two empty outputs would compare equal, so the last level is looked for to show that the
      // run got to the end.
      EXPECT_NE(one.out.find("MAP40"), std::string::npos);
    }
  }
  // A list of one-level pairs, longer than the pairs open at once: their
  // levels share the threads and keep the list's order.
  const std::string list = dir.file("one-level-pairs.txt");
  {
    // The enclosing block closes the stream, which writes the buffered text out before varnek-tree
    // opens the list.
    std::ofstream out(list);
    // Two rounds over 40 names give 80 lines. A pair is known by its line in the file, so the last
    // one is number 80, which the diff runs below look for.
    for (int round = 0; round < 2; ++round) {
      for (const auto& [name, level] : first) out << many1 << " " << many2 << " " << name << "\n";
    }
  }
  for (const char* format : {"--format=text", "--format=csv"}) {
    ProcessResult one = run({"stats", "--jobs=1", format, "--pairs", list});
    ProcessResult eight = run({"stats", "-j8", format, "--pairs", list});
    EXPECT_EQ(one.exitStatus, 0) << one.err;
    EXPECT_EQ(eight.out, one.out) << format;
  }
  for (const char* format : {"--format=text", "--format=json"}) {
    ProcessResult one = run({"diff", "--jobs=1", format, "--pairs", list});
    ProcessResult eight = run({"diff", "-j8", format, "--pairs", list});
    EXPECT_EQ(one.exitStatus, 1) << one.err;
    EXPECT_EQ(eight.out, one.out) << format;
    EXPECT_NE(one.out.find(std::string(format) == "--format=json" ? "{\"pair\":80," : "(line 80):"),
              std::string::npos);
  }
}

TEST_F(TreeViews, PairsRunAsOneBatchWithOneSummary) {
  const std::string list = dir.file("pairs.txt");
  {
    std::ofstream out(list);
    out << "# every map against its rebuild\n"
        << a << " " << b << " MAP01\n"
        << "\n"
        << a << " " << a << "\n"
        << dir.file("gone.wad") << " " << a << "\n";
  }
  ProcessResult json = run({"diff", "--format=json", "--pairs", list});
  EXPECT_EQ(json.exitStatus, 2);  // the third pair does not open
  EXPECT_NE(json.err.find("gone.wad"), std::string::npos) << json.err;
  const std::vector<nlohmann::json> lines = jsonLines(json.out);
  ASSERT_EQ(lines.size(), 4u) << json.out;
  EXPECT_EQ(lines[0]["pair"], 2);
  EXPECT_EQ(lines[0]["level"], "MAP01");
  EXPECT_EQ(lines[0]["verdict"], "different");
  EXPECT_EQ(lines[0]["sides"][1]["set"], "b.wad");
  EXPECT_EQ(lines[1]["pair"], 4);
  EXPECT_EQ(lines[2]["pair"], 4);
  EXPECT_EQ(lines[2]["level"], "MAP02");
  EXPECT_EQ(lines[3]["summary"]["levels"], 3);
  EXPECT_EQ(lines[3]["summary"]["same"], 2);

  ProcessResult text = run({"diff", "--pairs=" + list, "-j", "3"});
  EXPECT_EQ(text.exitStatus, 2);
  // Searching backwards from position 0 can match at the start alone, so this checks that the
  // output begins with the text.
  EXPECT_EQ(text.out.rfind("a.wad against b.wad (line 2):\nMAP01: vanilla 3 nodes, vanilla 5 nodes: ", 0), 0u)
      << text.out;
  EXPECT_NE(text.out.find("\na.wad against a.wad (line 4):\nMAP01: vanilla 3 nodes, vanilla 3 nodes: same\n"),
            std::string::npos);
  // The search starts at the character before the final line break, so it finds the break ahead of
  // the last line, and what follows it is the summary. The pair that failed to open is not counted
  // as trouble there, since that figure counts levels.
  EXPECT_EQ(text.out.substr(text.out.rfind('\n', text.out.size() - 2) + 1),
            "3 levels: 2 same, 1 different, 0 trouble; 1 difference\n");

  // stats takes the same file: each pair's levels measured side by side.
  ProcessResult stats = run({"stats", "--format=json", "--pairs", list});
  EXPECT_EQ(stats.exitStatus, 2);
  const std::vector<nlohmann::json> measured = jsonLines(stats.out);
  // Three levels and no summary line, unlike diff.
  ASSERT_EQ(measured.size(), 3u) << stats.out;
  EXPECT_EQ(measured[0]["pair"], 2);
  EXPECT_EQ(measured[0]["change"]["nodes"], 2);
  EXPECT_EQ(measured[2]["pair"], 4);
  EXPECT_EQ(measured[2]["level"], "MAP02");
  ProcessResult csv = run({"stats", "--format=csv", "--pairs", list, "-j2"});
  // With a pairs file the CSV gets the pair's number as a new first column. The 16 characters
  // compared reach just into the fourth column's name.
  EXPECT_EQ(csv.out.substr(0, 16), "pair,level,set,s");
  EXPECT_NE(csv.out.find("\r\n4,MAP02,a.wad,ok,vanilla,1,"), std::string::npos) << csv.out;

  // The stream is a temporary, destroyed at the end of the statement, so the file is complete
  // before the next line runs. Its second line lacks a set, and the checks below expect that to
  // stop the run before the first pair gives any output.
  std::ofstream(dir.file("bad.txt")) << "a.wad b.wad\nlonely.wad\n";
  ProcessResult bad = run({"diff", "--pairs", dir.file("bad.txt")});
  EXPECT_EQ(bad.exitStatus, 2);
  EXPECT_EQ(bad.err, "varnek-tree: " + dir.file("bad.txt") + ": line 2: missing SET2\n");
  EXPECT_EQ(bad.out, "");
}

// ---- Pictures -------------------------------------------------------------

std::string readFile(const std::string& path) {
  // A file that does not exist reads as an empty string, because the iterators of an unopened
  // stream are at the end at once. DrawUsageAndTrouble relies on this to show that no picture was
  // left behind.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes with the highest first, as PNG stores its numbers: 00 00 03 84 gives 900. Each
// char goes through uint8_t first, since a negative one would otherwise spread its sign over the
// higher bytes. The caller must make sure that at + 4 bytes exist.
uint32_t bigEndian(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
                               static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
}

// The pixels of an 8-bit RGB or RGBA PNG, as rsvg-convert writes them.
struct Image {
  uint32_t width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;  // rows top down, `channels` bytes per pixel
  struct Rgb {
    int r, g, b;
  };
  // The fractions are dropped, so a point takes the pixel it falls into. The point must lie inside
  // the picture. Where the image has an alpha channel it is skipped.
  Rgb at(double x, double y) const {
    const size_t px = static_cast<size_t>(x), py = static_cast<size_t>(y);
    const uint8_t* p = &pixels[(py * width + px) * channels];
    return {p[0], p[1], p[2]};
  }
};

// Decodes just enough PNG for the checks on rendered pictures, returning false for a form it does
// not handle. It gathers the chunks, inflates the joined IDAT data with zlib and then undoes the
// row filters, leaving plain colour bytes in the image. The chunks' checksums are passed over and
// not compared.
bool decodePng(const std::string& file, Image* image) {
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  std::string idat;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12 bytes
  // surround the data and the next chunk starts at 12 + length. The loop's own condition
  // guarantees the length and type can be read; the check inside covers the data.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = bigEndian(file, at);
    const std::string type = file.substr(at + 4, 4);
    if (at + 12 + length > file.size()) return false;
    if (type == "IHDR") {
      image->width = bigEndian(file, at + 8);
      image->height = bigEndian(file, at + 12);
      // The data of IHDR starts at offset 8 of the chunk: width, height, then one byte each for
      // bit depth, colour type, compression, filter method and interlacing. Colour type 2 is RGB
      // and 6 is RGBA; an interlaced image is refused because the row loop below expects whole
      // rows from top to bottom.
      const int depth = static_cast<uint8_t>(file[at + 16]), colour = static_cast<uint8_t>(file[at + 17]);
      if (depth != 8 || (colour != 2 && colour != 6) || file[at + 20] != 0) return false;
      image->channels = colour == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      // An encoder may cut its compressed data anywhere into several IDAT chunks. They form a
      // single zlib stream and have to be joined before they are inflated.
      idat += file.substr(at + 8, length);
    }
    at += 12 + length;
  }
  const size_t stride = static_cast<size_t>(image->width) * image->channels;
  // A filter byte stands ahead of every row, hence stride + 1. A row of 900 RGBA pixels takes
  // 3,601 bytes here and 3,600 in the finished image.
  std::vector<uint8_t> raw((stride + 1) * image->height);
  uLongf size = raw.size();
  // The size goes in as the room available and comes back as the bytes written. It must equal the
  // size worked out from the header, or some rows would be left unfilled.
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
      size != raw.size()) {
    return false;
  }
  image->pixels.assign(stride * image->height, 0);
  const size_t bpp = image->channels;
  // Every filter stores a byte as its difference from a guess made out of bytes already decoded,
  // so rows must be done from the top and bytes from the left.
  for (size_t row = 0; row < image->height; ++row) {
    const uint8_t filter = raw[row * (stride + 1)];
    const uint8_t* in = &raw[row * (stride + 1) + 1];
    uint8_t* out = &image->pixels[row * stride];
    const uint8_t* up = row == 0 ? nullptr : out - stride;
    for (size_t k = 0; k < stride; ++k) {
      // The neighbours are the same channel of the pixel to the left, of the one above, and of the
      // one above left. Outside the image they count as zero, as the PNG standard says.
      const int a = k >= bpp ? out[k - bpp] : 0, b = up ? up[k] : 0, c = (k >= bpp && up) ? up[k - bpp] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          // The Paeth filter guesses the neighbour nearest to a + b - c, with ties going to a and
          // then to b. With a = 10, b = 20 and c = 15 the estimate is 15, the distances are 5, 5
          // and 0, and c is taken. Changing the order of the comparisons would decode ties
          // wrongly.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: return false;
      }
      // The sum wraps at 256, as the filters require: 200 + 100 is stored as 44.
      out[k] = static_cast<uint8_t>(in[k] + predicted);
    }
  }
  return true;
}

// The SVG parsed as XML by libxml2, then rendered by librsvg.
Image renderSvg(const std::string& svg, const std::string& png) {
  // These checks are EXPECT and not ASSERT because GoogleTest's fatal assertions need a function
  // that returns void, and this one returns the image.
  ProcessResult xml = runProcess({"/usr/bin/xmllint", "--noout", svg});
  EXPECT_EQ(xml.exitStatus, 0) << xml.err;
  ProcessResult rendered = runProcess({"/usr/bin/rsvg-convert", "-o", png, svg});
  EXPECT_EQ(rendered.exitStatus, 0) << rendered.err;
  Image image;
  EXPECT_TRUE(decodePng(readFile(png), &image)) << png;
  return image;
}

// The colour tests allow a margin, because the renderer blends a line's edge pixels with what lies
// under them.
bool isWhite(Image::Rgb c) { return c.r > 245 && c.g > 245 && c.b > 245; }
// Both a strong blue and a clear lead over red are asked for, so white and the greys, whose blue
// is no higher than their red by much, do not pass.
bool isBlue(Image::Rgb c) { return c.b > 150 && c.r < 120 && c.b - c.r > 60; }
// The fill for a differing region is ffe9a0, and each channel may be off by up to 5.
bool isDiffering(Image::Rgb c) { return std::abs(c.r - 0xff) < 6 && std::abs(c.g - 0xe9) < 6 && std::abs(c.b - 0xa0) < 6; }
// Grey over white or, on a differing region's edge, over its fill.
bool isGrey(Image::Rgb c) { return std::abs(c.r - c.g) < 16 && std::abs(c.g - c.b) < 16 && c.r > 100 && c.r < 200; }

// A square room of 256 x 256, split at x = 128 by the root; the right half
// (x > 128) split again at y = `innerY`.  Every subsector's one seg lies on
// line 0: counter-clockwise, as here, the lines face out and every leaf
// polygon is empty; `facingIn` turns them clockwise, line 0 up the left
// wall, so that each leaf's polygon is its region.
TestLevel roomLevel(int16_t innerY, bool facingIn = false) {
  // Node 1 is the root, being the last. It runs up x = 128, so its right side, where x is greater,
  // is node 0 and its left side is leaf 2. Node 0 runs to the right along innerY, which puts leaf
  // 0 below it and leaf 1 above. Two rooms with a different innerY therefore differ in node 0
  // alone.
  TestLevel level = TestLevel::withNodes(
      {makeNode(128, innerY, 1, 0, leaf(0), leaf(1)), makeNode(128, 0, 0, 1, 0, leaf(2))});
  // The corners replace the vertices the level came with. Their order matters: line k starts at
  // corner k, so turning the corner list round is what turns the lines round.
  level.vertexes.clear();
  const std::pair<int, int> counterClockwise[] = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};
  const std::pair<int, int> clockwise[] = {{0, 0}, {0, 256}, {256, 256}, {256, 0}};
  for (auto [x, y] : facingIn ? clockwise : counterClockwise) {
    putU16(level.vertexes, static_cast<uint16_t>(x));
    putU16(level.vertexes, static_cast<uint16_t>(y));
  }
  std::vector<LineDef> lines;
  for (uint16_t k = 0; k < 4; ++k) {
    LineDef line;
    line.start = k;
    // The last line closes the room: for k = 3 the end is 4 % 4 = 0.
    line.end = static_cast<uint16_t>((k + 1) % 4);
    line.sideDef[0] = 0;
    // 0xFFFF means there is no sidedef on the back, so each line is a one-sided wall.
    line.sideDef[1] = 0xFFFF;
    lines.push_back(line);
  }
  level.lineDefs = encodeDoomLines(lines);
  return level;
}

// Where a map point of the room lands: bounds are the lines' plus 16.
geometry::Point roomPixel(double x, double y) {
  // Uses the renderer's own frame and mapping, so the pixel positions follow any change of picture
  // size or scale. The bounds must stay the room's 0 to 256 widened by 16, as draw does, or the
  // points would miss their lines.
  return render::toPicture(render::frameOf(geometry::Bounds{-16, -16, 272, 272}), geometry::Point{x, y});
}

// Renders the pictures and looks at single pixels. The two rooms share the root and the left leaf
// and differ in the right half's split, at y = 128 and y = 100, so the root, the left half and the
// right half each have their own expected colour.
TEST_F(TreeViews, DrawOneTreeAndTwoThatDifferInOneSubtree) {
  const std::string first = write("room1.wad", {{"MAP01", roomLevel(128)}});
  const std::string second = write("room2.wad", {{"MAP01", roomLevel(100)}});
  ProcessResult one = run({"draw", first, "map01", "-o", dir.file("one.svg")});
  ASSERT_EQ(one.exitStatus, 0) << one.err;
  Image image = renderSvg(dir.file("one.svg"), dir.file("one.png"));
  ASSERT_GT(image.width, 900u);
  geometry::Point p = roomPixel(128, 40);  // the root's line
  EXPECT_TRUE(isBlue(image.at(p.x, p.y)));
  p = roomPixel(200, 128);  // the right half's line
  EXPECT_TRUE(isBlue(image.at(p.x, p.y)));
  p = roomPixel(60, 128);  // the left half has no partition
  EXPECT_TRUE(isWhite(image.at(p.x, p.y)));
  p = roomPixel(0, 200);  // a wall
  const Image::Rgb wall = image.at(p.x, p.y);
  // The limit is an average below 100 per channel, darker than anything isGrey accepts, so a wall
  // cannot be mistaken for a partition both trees share.
  EXPECT_LT(wall.r + wall.g + wall.b, 3 * 100);

  // The regions are turned off because this room's lines face out and its leaf polygons are empty:
  // the fill has to come from the differing subtree.
  ProcessResult two = run({"draw", "--regions=off", first, second, "MAP01", "--output", dir.file("two.svg")});
  ASSERT_EQ(two.exitStatus, 1) << two.err;
  image = renderSvg(dir.file("two.svg"), dir.file("two.png"));
  p = roomPixel(200, 200);  // inside the differing right half, off its lines
  EXPECT_TRUE(isDiffering(image.at(p.x, p.y)));
  p = roomPixel(60, 200);  // the matching left half: no fill
  EXPECT_TRUE(isWhite(image.at(p.x, p.y)));
  p = roomPixel(128, 40);  // the root, the same in both: grey
  EXPECT_TRUE(isGrey(image.at(p.x, p.y))) << image.at(p.x, p.y).r << " " << image.at(p.x, p.y).g << " " << image.at(p.x, p.y).b;
  p = roomPixel(200, 100);  // the second build's line in the differing half
  const Image::Rgb red = image.at(p.x, p.y);
  EXPECT_TRUE(red.r > 150 && red.b < 100) << red.r << " " << red.g << " " << red.b;
  const std::string svg = readFile(dir.file("two.svg"));
  // The closing bracket of the text belongs to the check: nothing may follow the count, neither a
  // plural s nor a share of the area in identical leaves.
  EXPECT_NE(svg.find("MAP01: room1.wad against room2.wad: 1 difference<"), std::string::npos);

  // Depth 1: the root alone.
  ASSERT_EQ(run({"draw", "--depth=1", first, "MAP01", "-o", dir.file("top.svg")}).exitStatus, 0);
  image = renderSvg(dir.file("top.svg"), dir.file("top.png"));
  // This point was blue in the first picture. The inner split is on the second level, so a depth
  // of 1 leaves it out.
  p = roomPixel(200, 128);
  EXPECT_TRUE(isWhite(image.at(p.x, p.y)));
}

// Compared by their leaves: the right half's two leaves differ, the left
// half's is identical, and holds half the area.
TEST_F(TreeViews, DrawFillsTheLeavesWithoutAnIdenticalLeaf) {
  const std::string first = write("in1.wad", {{"MAP01", roomLevel(128, true)}});
  const std::string second = write("in2.wad", {{"MAP01", roomLevel(100, true)}});
  ProcessResult two = run({"draw", first, second, "MAP01", "-o", dir.file("leaves.svg")});
  ASSERT_EQ(two.exitStatus, 1) << two.err;
  EXPECT_EQ(two.err, "");
  Image image = renderSvg(dir.file("leaves.svg"), dir.file("leaves.png"));
  // The third point lies between the two splits, at y = 120: it is in the lower leaf of the first
  // tree, which reaches up to 128, and in the upper leaf of the second, which starts at 100. The
  // other two are above both splits and below both.
  for (auto [x, y] : {std::pair{200, 200}, {200, 60}, {140, 120}}) {  // the right half's leaves, off their lines
    const geometry::Point p = roomPixel(x, y);
    EXPECT_TRUE(isDiffering(image.at(p.x, p.y))) << x << " " << y;
  }
  for (auto [x, y] : {std::pair{60, 200}, {20, 20}, {-8, 128}}) {  // the identical left half; outside the map
    const geometry::Point p = roomPixel(x, y);
    EXPECT_TRUE(isWhite(image.at(p.x, p.y))) << x << " " << y;
  }
  // The left leaf covers 128 x 256 = 32,768 of the room's 65,536 square units, hence 50.00%.
  EXPECT_NE(readFile(dir.file("leaves.svg")).find(": 1 difference, 50.00% of the area in identical leaves<"),
            std::string::npos);
  // Against itself nothing is filled; --regions=off fills the differing subtree instead.
  ASSERT_EQ(run({"draw", "--regions", first, first, "MAP01", "-o", dir.file("self.svg")}).exitStatus, 0);
  image = renderSvg(dir.file("self.svg"), dir.file("self.png"));
  geometry::Point p = roomPixel(200, 200);
  EXPECT_TRUE(isWhite(image.at(p.x, p.y)));
  EXPECT_NE(readFile(dir.file("self.svg")).find(": 0 differences, 100% of the area in identical leaves<"),
            std::string::npos);
  ASSERT_EQ(run({"draw", "--regions=off", first, second, "MAP01", "-o", dir.file("off.svg")}).exitStatus, 1);
  image = renderSvg(dir.file("off.svg"), dir.file("off.png"));
  p = roomPixel(200, 200);
  EXPECT_TRUE(isDiffering(image.at(p.x, p.y)));
  EXPECT_EQ(readFile(dir.file("off.svg")).find("identical leaves"), std::string::npos);
  // A tree whose polygons cannot be made (its segs on a line whose end
  // names no vertex) is drawn by subtrees, and standard error says why.
  TestLevel broken = roomLevel(100, true);
  std::vector<LineDef> lines(4);
  for (uint16_t k = 0; k < 4; ++k) {
    lines[k].start = k;
    lines[k].end = k == 0 ? 99 : static_cast<uint16_t>((k + 1) % 4);
    lines[k].sideDef[0] = 0;
    lines[k].sideDef[1] = 0xFFFF;
  }
  broken.lineDefs = encodeDoomLines(lines);
  const std::string third = write("in3.wad", {{"MAP01", broken}});
  ProcessResult fallback = run({"draw", first, third, "MAP01", "-o", dir.file("fallback.svg")});
  // The fallback is not trouble: the picture is made, and the status is 1 because the trees still
  // differ in their inner split.
  EXPECT_EQ(fallback.exitStatus, 1);
  EXPECT_EQ(fallback.err, "varnek-tree: in3.wad: MAP01: leaves not compared: seg 0: linedef 0 is not a line of "
                          "the level; the differing subtrees are drawn instead\n");
  image = renderSvg(dir.file("fallback.svg"), dir.file("fallback.png"));
  p = roomPixel(200, 200);
  EXPECT_TRUE(isDiffering(image.at(p.x, p.y)));
}

// Usage errors end with the hint about --help, while failures met during the work do not. The
// expected texts below keep the two kinds apart.
TEST_F(TreeViews, DrawUsageAndTrouble) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"draw", "a", "-o", "x.svg"}, "missing LEVEL"},
      {{"draw", "a", "MAP01"}, "missing -o FILE.svg"},
      {{"draw", "a", "b", "c", "MAP01", "-o", "x.svg"}, "too many operands: draw takes SET [SET2] LEVEL"},
      {{"draw", "a", "map01-map03", "-o", "x.svg"}, "draw takes one LEVEL, not a range"},
      {{"draw", "--depth=0", "a", "MAP01", "-o", "x.svg"}, "invalid argument '0' for '--depth' (valid: 1 to 999999)"},
      {{"draw", "--regions=no", "a", "b", "MAP01", "-o", "x.svg"}, "invalid argument 'no' for '--regions' (valid: on, off)"},
  };
  for (const Case& c : cases) {
    ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << c.error;
    EXPECT_EQ(result.err, "varnek-tree: " + std::string(c.error) + "\nTry 'varnek-tree --help' for more information.\n");
  }
  ProcessResult missing = run({"draw", a, "MAP09", "-o", dir.file("none.svg")});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_EQ(missing.err, "varnek-tree: a.wad: no level MAP09\nvarnek-tree: MAP09: no picture\n");
  // The file must not have been made. A missing file and an empty one both read as an empty string
  // here.
  EXPECT_EQ(readFile(dir.file("none.svg")), "");
  const std::string unwritable = dir.file("no-such-folder/a.svg");
  ProcessResult cannot = run({"draw", a, "MAP01", "-o", unwritable});
  EXPECT_EQ(cannot.exitStatus, 2);
  EXPECT_EQ(cannot.err, "varnek-tree: " + unwritable + ": cannot write the picture\n");
  // A file name of - sends the picture to standard output, which must then begin with the XML
  // declaration and the svg tag, with no other text ahead of them.
  ProcessResult out = run({"draw", "--depth=1", a, "MAP01", "-o", "-"});
  EXPECT_EQ(out.exitStatus, 0) << out.err;
  EXPECT_EQ(out.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
}

// A new picture's permissions are what the umask leaves of rw-rw-rw-, as
// for any file the shell makes, under masks other than the usual one too.
TEST_F(TreeViews, DrawnFilesTakeTheUmask) {
  // The mask is text because it goes into a shell command; the mode is what remains of 0666 once
  // the mask's bits are taken away. For 027 that is 0640: the group loses write and the others
  // lose everything.
  const struct {
    const char* mask;
    mode_t mode;
  } cases[] = {{"077", 0600}, {"027", 0640}, {"0", 0666}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    const std::string picture = dir.file(std::string("mask") + c.mask + ".svg");
    // The shell sets the mask in the child process and leaves the test's own alone. The binary
    // becomes $0 and the remaining arguments $@, so paths reach it without being quoted inside the
    // command, and exec makes the exit status the program's own.
    ProcessResult drawn = runProcess({"/bin/sh", "-c", std::string("umask ") + c.mask + "; exec \"$0\" \"$@\"",
                                      VARNEK_TREE_BINARY, "draw", "--depth=1", a, "MAP01", "-o", picture});
    EXPECT_EQ(drawn.exitStatus, 0) << drawn.err;
    struct stat status {};
    ASSERT_EQ(::stat(picture.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, c.mode);
  }
}

// draw -o never writes over a file the run reads, by its name, another
// spelling of it, a symbolic or a hard link; a picture that cannot be
// written leaves neither a half-written file nor a temporary one.
TEST_F(TreeViews, DrawNeverWritesOverItsInput) {
  const std::string original = readFile(a);
  ASSERT_FALSE(original.empty());
  const std::string link = dir.file("link.svg");
  const std::string hard = dir.file("hard.svg");
  ASSERT_EQ(::symlink(a.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(a.c_str(), hard.c_str()), 0);
  const std::string folder = a.substr(0, a.rfind('/'));
  // The four targets all lead to the same file but are different strings, so comparing names would
  // catch the first one alone. The message repeats the name as the user gave it.
  for (const std::string& target : {a, link, hard, folder + "/./a.wad"}) {
    SCOPED_TRACE(target);
    ProcessResult result = run({"draw", a, "MAP01", "-o", target});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "varnek-tree: '" + target + "' is a file this run reads: it is not written over\n");
    EXPECT_EQ(readFile(a), original);
  }
  // The second set is protected in the same way as the first.
  ProcessResult second = run({"draw", a, b, "MAP01", "-o", b});
  EXPECT_EQ(second.exitStatus, 2);

  // Through a link to a file that is no input, the file is written and the
  // link stays a link.
  const std::string picture = dir.file("picture.svg");
  const std::string toPicture = dir.file("to-picture.svg");
  { std::ofstream(picture) << "old"; }
  ASSERT_EQ(::symlink(picture.c_str(), toPicture.c_str()), 0);
  ProcessResult drawn = run({"draw", "--depth=1", a, "MAP01", "-o", toPicture});
  EXPECT_EQ(drawn.exitStatus, 0) << drawn.err;
  EXPECT_EQ(readFile(picture).rfind("<?xml", 0), 0u);
  struct stat status {};
  // lstat looks at the link itself, and stat further down at the file it leads to. Using stat here
  // would report a regular file and the check could not succeed.
  ASSERT_EQ(::lstat(toPicture.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  // The new file has the permissions of one made anew, not a temporary's.
  ASSERT_EQ(::stat(picture.c_str(), &status), 0);
  // The mask cannot be read without setting it, so it is set to 0 and put back at once. No file
  // should be made between the two calls.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);

  // A folder that cannot take the file: the old one stays, nothing is left.
  const std::string locked = dir.file("locked");
  ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
  { std::ofstream(locked + "/old.svg") << "old"; }
  // The old picture is written while the folder is still open for writing. Taking that right away
  // afterwards means no file can be added to the folder or renamed in it.
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  // Root may write whatever the permissions say, so the refusal cannot be brought about in that
  // case and the block is skipped. The count of files below holds either way.
  if (::access(locked.c_str(), W_OK) != 0) {  // not as root
    ProcessResult refused = run({"draw", a, "MAP01", "-o", locked + "/old.svg"});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(readFile(locked + "/old.svg"), "old");
  }
  ::chmod(locked.c_str(), 0755);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(locked)) ++files;
  EXPECT_EQ(files, 1u);
  size_t temporaries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    // Finished pictures end in .svg, so a name with another dot after that ending belongs to a
    // temporary file.
    temporaries += entry.path().filename().string().find(".svg.") != std::string::npos;
  }
  EXPECT_EQ(temporaries, 0u);
}

// Two chains 8,000 deep that part at every level: the regions of the
// differing subtrees would take 32 million cuts; the picture is cut short
// and says so.
TEST_F(TreeViews, DeepTreesThatDifferEverywhereAreDrawnCutShort) {
  // The two trees share a chain of partitions, but beside each chain node the first has a leaf and
  // the second a further node. The region at depth k takes about k cuts to work out, and 1 + 2 +
  // ... + 8000 is about 32 million. The partitions run from x = -16000 to 15996, inside the 16-bit
  // range.
  constexpr uint16_t kLength = 8000;
  std::vector<Node> chain, forked;
  for (uint16_t k = 0; k < kLength; ++k) {
    const int16_t x = static_cast<int16_t>(k * 4 - 16000);
    chain.push_back(makeNode(x, 0, 0, 1, k == 0 ? leaf(0) : k - 1, leaf(k + 1)));
    // The left child is the extra node that the next loop stores at kLength + k, so it is named
    // here before it exists. Both loops must keep to the same numbering.
    forked.push_back(makeNode(x, 0, 0, 1, k == 0 ? leaf(0) : k - 1, static_cast<uint16_t>(kLength + k)));
  }
  for (uint16_t k = 0; k < kLength; ++k) forked.push_back(makeNode(0, 0, 1, 0, leaf(k + 1), leaf(kLength + 1 + k)));
  // The root is the last node: move the chain's top there.
  std::swap(forked[kLength - 1], forked.back());
  // After the swap the two indexes that changed places, 7999 and 15999, have to be exchanged in
  // every child reference as well. The chain's top used to name 15999 as its left child and now
  // has to name 7999.
  for (Node& node : forked) {
    for (uint16_t& child : node.child) {
      if (child == kLength - 1) {
        child = static_cast<uint16_t>(2 * kLength - 1);
      } else if (child == 2 * kLength - 1) {
        child = kLength - 1;
      }
    }
  }
  const std::string first = write("deep1.wad", {{"MAP01", TestLevel::withNodes(chain)}});
  const std::string second = write("deep2.wad", {{"MAP01", TestLevel::withNodes(forked)}});
  ProcessResult drawn = run({"draw", "--regions=off", first, second, "MAP01", "-o", dir.file("deep.svg")});
  ASSERT_EQ(drawn.exitStatus, 1) << drawn.err;
  ProcessResult xml = runProcess({"/usr/bin/xmllint", "--noout", dir.file("deep.svg")});
  EXPECT_EQ(xml.exitStatus, 0) << xml.err;
  const std::string svg = readFile(dir.file("deep.svg"));
  // One difference for each of the 8,000 levels of the chain, where a leaf stands against a node.
  // The full count is given even though the drawing itself is cut short.
  EXPECT_NE(svg.find(": 8000 differences (cut short: the tree is too large to draw whole)<"), std::string::npos)
      << svg.substr(svg.size() - 600);
}

// ---- Reports --------------------------------------------------------------

// The files of a folder, hidden ones too, sorted.
std::vector<std::string> filesIn(const std::string& folder) {
  // A directory iterator gives the names in no set order, so they are sorted before tests compare
  // them with a fixed list.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each character adds 6 bits, and as soon as 8 or more are waiting the oldest 8 become a byte. In
// TWFu the digits 19 and 22 make 1238 in 12 bits; dropping the lowest 4 gives 77, the letter M.
// Bits already used run off the top of the unsigned value without harm. Decoding ends at the
// padding or at a character outside the alphabet.
std::string decodeBase64(const std::string& text) {
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, c);
    if (c == '=' || at == nullptr) break;
    bits = bits << 6 | static_cast<uint32_t>(at - digits);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

// The SVG document of a level page's picture.
std::string pictureOf(const std::string& page) {
  const std::string start = "class=\"picture\"";
  const std::string data = "src=\"data:image/svg+xml;base64,";
  // The picture's class is searched first, so that an image earlier in the page is not taken for
  // it. If the class is missing, this search starts past the end and finds nothing, and the result
  // is an empty string.
  const size_t at = page.find(data, page.find(start));
  if (page.find(start) == std::string::npos || at == std::string::npos) return "";
  const size_t from = at + data.size();
  return decodeBase64(page.substr(from, page.find('"', from) - from));
}

// A page parses without an error as HTML5 (html5lib follows the browsers'
// parser), and a level page, which holds no inline SVG, also for xmllint's
// HTML 4 parser.  xmllint cannot judge the index: HTML 4 has no <svg>, so it
// reports each tag of the inline chart as invalid.
void expectWellFormedHtml(const std::string& path, bool inlineSvg) {
  // The script is expected to print nothing for a good page, so its output is checked along with
  // its status.
  ProcessResult html5 = runProcess({"/usr/bin/python3", HTML5_CHECK, path});
  EXPECT_EQ(html5.exitStatus, 0) << path << "\n" << html5.out << html5.err;
  EXPECT_EQ(html5.out, "") << path;
  if (inlineSvg) return;
  ProcessResult xml = runProcess({"/usr/bin/xmllint", "--html", "--noout", path});
  EXPECT_EQ(xml.exitStatus, 0) << path;
  EXPECT_EQ(xml.err, "") << path;
}

// The report must repeat what the single commands say, so the test runs diff, stats, check and
// draw on the same sets and looks for their output in the pages. MAP01 differs in its inner split
// and MAP02 is the same in both, which puts both verdicts into one index.
TEST_F(TreeViews, ReportWritesAnIndexAndAPageForEachLevelWithWhatDiffStatsAndDrawSay) {
  const std::string first = write("room1.wad", {{"MAP01", roomLevel(128)}, {"MAP02", chainLevel(3)}});
  const std::string second = write("room2.wad", {{"MAP01", roomLevel(100)}, {"MAP02", chainLevel(3)}});
  const std::string out = dir.file("report");
  ProcessResult report = run({"report", first, second, "-o", out});
  ASSERT_EQ(report.exitStatus, 1) << report.err;
  // diff --regions' summary, its first line naming the index.
  ProcessResult regions = run({"diff", "--regions", first, second});
  const std::string firstLine = "2 levels: 1 same, 1 different, 0 trouble; 1 difference";
  // Checks that the summary's first line is followed directly by the line about leaves: the
  // position of the two lines together must equal that of the first line alone.
  ASSERT_EQ(regions.out.rfind(firstLine + "\nleaves over 2 levels: "), regions.out.find(firstLine)) << regions.out;
  // The report prints the same summary with one addition, the index's path at the end of the first
  // line. The 1 skips that line's break in diff's output, as the expected text already has its
  // own.
  EXPECT_EQ(report.out, firstLine + "; report in " + out + "/index.html\n" +
                            regions.out.substr(regions.out.find(firstLine) + firstLine.size() + 1));
  EXPECT_EQ(report.err, "");
  // Pages carry a three-digit number ahead of the level name, counted from 001, so names stay
  // unique when a level comes up in several pairs.
  ASSERT_EQ(filesIn(out), (std::vector<std::string>{"001-MAP01.html", "002-MAP02.html", "index.html"}));
  for (const std::string& name : filesIn(out)) expectWellFormedHtml(out + "/" + name, name == "index.html");

  const std::string page = readFile(out + "/001-MAP01.html");
  ProcessResult diff = run({"diff", first, second, "MAP01"});
  // Cuts off the closing summary, which the page does not repeat, and keeps the level's own block.
  const std::string level = diff.out.substr(0, diff.out.rfind("1 level:"));
  EXPECT_NE(page.find("<pre id=\"differences\">" + level + "</pre>"), std::string::npos) << page;
  ProcessResult stats = run({"stats", first, second, "MAP01"});
  EXPECT_NE(page.find("<pre id=\"stats\">" + stats.out + "</pre>"), std::string::npos);
  for (int i = 0; i < 2; ++i) {
    ProcessResult check = run({"check", i == 0 ? first : second, "MAP01"});
    const std::string block = check.out.substr(0, check.out.rfind("1 level"));
    EXPECT_NE(page.find("<pre id=\"check-" + std::to_string(i + 1) + "\">" + block + "</pre>"), std::string::npos)
        << check.out;
  }
  // The picture is draw's, and outlines the findings of both trees, as
  // many as check finds.
  auto drawing = [](const std::string& svg) {
    const size_t from = svg.find("<title>"), partitions = svg.find("<g id=\"partitions\"");
    return svg.substr(from, svg.find("</g>\n", partitions) - from);
  };
  for (const char* level : {"MAP01", "MAP02"}) {
    // The fifth character of the level name is its last digit, so MAP01 leads to 001-MAP01.html.
    // This works for single-digit levels numbered in page order.
    const std::string picture = pictureOf(readFile(out + "/00" + std::string(level).substr(4) + "-" + level + ".html"));
    ProcessResult drawn = run({"draw", first, second, level, "-o", "-"});
    ASSERT_FALSE(drawn.out.empty());
    EXPECT_EQ(drawing(picture), drawing(drawn.out)) << level;
    uint64_t findings = 0;
    for (const std::string& set : {first, second}) {
      const std::vector<nlohmann::json> checked = jsonLines(run({"check", "--format=json", set, level}).out);
      // One line for the level and one for the summary, whose count of findings is added up over
      // both sets, because the picture outlines the findings of both trees.
      ASSERT_EQ(checked.size(), 2u);
      findings += checked[1]["summary"]["findings"].get<uint64_t>();
    }
    EXPECT_NE(picture.find("<g id=\"findings\""), std::string::npos);
    EXPECT_NE(picture.find(": " + std::to_string(findings) + " findings</text>"), std::string::npos) << picture;
  }

  const std::string index = readFile(out + "/index.html");
  EXPECT_NE(index.find("<tr data-row=\"0\"><td class=\"name\"><a href=\"001-MAP01.html\">MAP01</a></td>"
                       "<td class=\"name different\" data-v=\"1\">different</td><td data-v=\"1\">1</td>"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("<tr data-row=\"1\"><td class=\"name\"><a href=\"002-MAP02.html\">MAP02</a></td>"
                       "<td class=\"name same\" data-v=\"0\">same</td><td data-v=\"0\">0</td>"),
            std::string::npos);
  // Nothing is fetched: every src is a data: URL, every link a page of the
  // folder; no style sheet, font or script is named.
  for (const std::string& name : filesIn(out)) {
    const std::string text = readFile(out + "/" + name);
    for (const char* attribute : {" src=\"", " href=\""}) {
      // The space ahead of the attribute's name keeps longer names that end in src or href from
      // matching. The second letter of the search text, an s or an h, then tells which of the two
      // was found.
      for (size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at + 1)) {
        const size_t from = at + std::strlen(attribute);
        const std::string value = text.substr(from, text.find('"', from) - from);
        if (attribute[1] == 's') {
          EXPECT_EQ(value.rfind("data:image/svg+xml;base64,", 0), 0u) << name;
        } else {
          EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + value)) << name << ": " << value;
        }
      }
    }
    // These searches do not see into the encoded pictures: each text has a colon, bracket, at sign
    // or less-than sign, and Base64 uses none of those.
    for (const char* outside : {"http:", "https:", "<link", "url(", "@import", "@font-face", "<iframe"}) {
      EXPECT_EQ(text.find(outside), std::string::npos) << name << ": " << outside;
    }
  }

  // A level missing from one set: trouble, its row and a page that says so.
  ProcessResult trouble = run({"report", "-q", a, b, "--output=" + dir.file("trouble")});
  EXPECT_EQ(trouble.exitStatus, 2);
  EXPECT_EQ(trouble.out, "");
  EXPECT_EQ(trouble.err, "varnek-tree: b.wad: MAP02: no level MAP02\n");
  EXPECT_NE(readFile(dir.file("trouble/index.html")).find("<a href=\"002-MAP02.html\">MAP02</a></td>"
                                                          "<td class=\"name trouble\" data-v=\"2\">missing</td>"),
            std::string::npos);
  EXPECT_NE(readFile(dir.file("trouble/002-MAP02.html")).find("<p>No picture: a tree was not read.</p>"),
            std::string::npos);
}

// The folders are compared file by file. The last line of the pairs list swaps the sets and names
// no level, so it brings in all 40 levels once more with the sides exchanged.
TEST_F(TreeViews, ReportIsTheSameBytesForAnyJobsAndEveryRun) {
  std::vector<std::pair<std::string, TestLevel>> first, second;
  unevenLevels(&first, &second);
  const std::string many1 = write("many1.wad", first);
  const std::string many2 = write("many2.wad", second);
  const std::string list = dir.file("pairs.txt");
  {
    std::ofstream out(list);
    for (const auto& [name, level] : first) out << many1 << " " << many2 << " " << name << "\n";
    out << many2 << " " << many1 << "\n";
  }
  for (const std::vector<std::string>& operands : {std::vector<std::string>{many1, many2},
                                                    std::vector<std::string>{"--pairs", list}}) {
    std::vector<std::vector<std::string>> runs;
    const std::string kind = operands[0] == "--pairs" ? "pairs" : "sets";
    // Eight threads are used twice, so the test covers two runs with the same setting as well as
    // one thread against eight.
    for (const char* jobs : {"--jobs=1", "--jobs=8", "-j8"}) {
      // The count of finished runs gives each run a folder of its own: sets0, sets1, sets2 and
      // pairs0 to pairs2.
      const std::string out = dir.file(kind + std::to_string(runs.size()));
      std::vector<std::string> arguments{"report", jobs, "-o", out};
      arguments.insert(arguments.end(), operands.begin(), operands.end());
      ProcessResult report = run(arguments);
      ASSERT_EQ(report.exitStatus, 1) << report.err;
      std::vector<std::string> files;
      // The name is joined to the content, so a page under another name counts as a difference
      // too.
      for (const std::string& name : filesIn(out)) files.push_back(name + "\n" + readFile(out + "/" + name));
      runs.push_back(std::move(files));
    }
    // With two sets there are 40 pages and the index. With the list there are 40 from the
    // single-level lines, 40 from the last line, and the index.
    ASSERT_EQ(runs[0].size(), operands[0] == "--pairs" ? 81u : 41u);
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing two whole reports.
    EXPECT_TRUE(runs[1] == runs[0]) << operands[0];
    EXPECT_TRUE(runs[2] == runs[0]) << operands[0];
  }
  // The pairs' rows tell their line and sets.
  const std::string index = readFile(dir.file("pairs0/index.html"));
  EXPECT_NE(index.find("<tr data-row=\"40\"><td data-v=\"41\">41</td><td class=\"name\"><a href=\"041-MAP01.html\">"
                       "MAP01</a></td><td class=\"name\">many2.wad</td><td class=\"name\">many1.wad</td>"),
            std::string::npos);
}

// An output folder is refused if it is an input or holds one, even where no page name would clash.
// The cases cover the input itself, its folder, another spelling of that folder, and a folder
// whose parent is missing.
TEST_F(TreeViews, ReportNeverWritesOverAnInput) {
  const std::string before = readFile(a);
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"report", a, b, "-o", a}, a + ": is an input: " + a},
      {{"report", a, b, "-o", dir.path()}, dir.path() + ": holds an input: " + a},
      {{"report", a, b, "-o", dir.path() + "/."}, dir.path() + "/.: holds an input: " + a},
      {{"report", a, b, "-o", dir.file("none/deeper")}, dir.file("none/deeper") + ": cannot make the folder: No such file or directory"},
  };
  for (const Case& c : cases) {
    ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << c.error;
    std::string wanted = "varnek-tree: " + c.error;
    // The advice about a folder of its own follows the messages about inputs and not the one about
    // a folder that cannot be made.
    if (c.error.find("input") != std::string::npos) wanted += "; the report goes into a folder of its own";
    EXPECT_EQ(result.err, wanted + "\n");
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(readFile(a), before);
  EXPECT_FALSE(std::filesystem::exists(dir.file("index.html")));
  // The --pairs file is an input too.
  std::filesystem::create_directory(dir.file("lists"));
  std::ofstream(dir.file("lists/pairs.txt")) << a << " " << b << "\n";
  // The sets lie outside this folder; the list of pairs is the one input in it, and that is enough
  // for a refusal.
  ProcessResult pairs = run({"report", "--pairs", dir.file("lists/pairs.txt"), "-o", dir.file("lists")});
  EXPECT_EQ(pairs.exitStatus, 2);
  EXPECT_EQ(pairs.err, "varnek-tree: " + dir.file("lists") + ": holds an input: " + dir.file("lists/pairs.txt") +
                           "; the report goes into a folder of its own\n");
  // A file there of another kind.
  std::ofstream(dir.file("plain.txt")) << "text";
  ProcessResult plain = run({"report", a, a, "-o", dir.file("plain.txt")});
  EXPECT_EQ(plain.exitStatus, 2);
  EXPECT_EQ(plain.err, "varnek-tree: " + dir.file("plain.txt") + ": cannot make the folder: not a folder\n");

  // A link in the folder is written through, as draw -o writes through
  // one, unless it leads to an input: then that page is refused, and the
  // run ends in trouble with the input as it was.
  const std::string out = dir.file("again");
  std::filesystem::create_directory(out);
  std::ofstream(dir.file("kept.txt")) << "kept";
  std::filesystem::create_symlink(dir.file("kept.txt"), out + "/index.html");
  std::filesystem::create_symlink(a, out + "/002-MAP02.html");
  // The set is compared with itself, so no difference can account for a bad status: the 2 comes
  // from the one page that was refused. The index and the other page are still written.
  ProcessResult linked = run({"report", a, a, "-o", out});
  EXPECT_EQ(linked.exitStatus, 2);
  EXPECT_EQ(linked.err, "varnek-tree: " + out + "/002-MAP02.html: a file this run reads: it is not written over\n");
  EXPECT_EQ(readFile(a), before);
  EXPECT_TRUE(std::filesystem::is_symlink(out + "/index.html"));
  // The text now found in the file behind the link shows that the index went through it and did
  // not replace it.
  EXPECT_EQ(readFile(dir.file("kept.txt")).rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(readFile(out + "/001-MAP01.html").rfind("<!DOCTYPE html>\n", 0), 0u);
  // No temporary file is left behind.
  EXPECT_EQ(filesIn(out), (std::vector<std::string>{"001-MAP01.html", "002-MAP02.html", "index.html"}));
  // An index that leads to an input: nothing is written.
  const std::string third = dir.file("third");
  std::filesystem::create_directory(third);
  std::filesystem::create_symlink(a, third + "/index.html");
  ProcessResult index = run({"report", a, a, "-o", third});
  EXPECT_EQ(index.exitStatus, 2);
  EXPECT_EQ(index.err, "varnek-tree: " + third + "/index.html: a file this run reads: it is not written over\n");
  // No page is there beside the link, so the index's target has to be judged before the first page
  // is written.
  EXPECT_EQ(filesIn(third), (std::vector<std::string>{"index.html"}));
  EXPECT_TRUE(std::filesystem::is_symlink(third + "/index.html"));
}

// The complaint has to come from the command line alone: the sets, the folder and p.txt are names
// the test never creates. An empty folder name and a --format option, which stats and diff do
// take, are refused as well.
TEST_F(TreeViews, ReportUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"report", "a", "b"}, "missing -o DIR"},
      {{"report", "a", "-o", "d"}, "missing SET2"},
      {{"report", "--pairs", "p.txt", "a", "-o", "d"}, "--pairs takes no SET or LEVEL operands"},
      {{"report", "a", "b", "-o", ""}, "-o takes a folder, not an empty name"},
      {{"report", "--jobs=999", "a", "b", "-o", "d"}, "invalid argument '999' for '--jobs' (valid: 1 to 256)"},
      {{"report", "--format=json", "a", "b", "-o", "d"}, "unrecognized option '--format=json'"},
  };
  for (const Case& c : cases) {
    ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << c.error;
    EXPECT_EQ(result.err, "varnek-tree: " + std::string(c.error) + "\nTry 'varnek-tree --help' for more information.\n");
  }
}

// The nodes of a real tree: freedoom2 MAP01 as Freedoom ships it.
TEST(TreeViewsCorpus, TheRootPartitionOfFreedoomIsWhereTheTreeSays) {
  VARNEK_REQUIRE_CORPUS();
  const std::string wad = corpus::freedoomWad("freedoom2.wad");
  // The level is read through the tree library, which gives the root's true position as numbers.
  // The picture made by the binary is then measured against them.
  tree::WadSet set;
  std::string error;
  ASSERT_TRUE(tree::openWadSet(wad, PathSyntax::Posix, &set, &error)) << error;
  tree::Findings warnings;
  const tree::LevelList levels = tree::indexLevels(set, &warnings);
  const tree::LevelRef* ref = tree::findLevel(levels, "MAP01");
  ASSERT_NE(ref, nullptr);
  tree::LevelData data;
  tree::Findings findings;
  ASSERT_TRUE(tree::readLevelData(*ref, &data, &findings));
  const tree::LoadedTree loaded = tree::loadTree(data, tree::TreeKind::Normal);
  ASSERT_EQ(loaded.status, tree::LoadStatus::Ok);
  // The root is the last node of the tree, as in the levels built by hand above.
  const tree::TreeNode& root = loaded.tree.nodes.back();

  TempDir dir;
  ProcessResult drawn =
      runProcess({VARNEK_TREE_BINARY, "draw", "--depth=1", wad, "MAP01", "-o", dir.file("map01.svg")});
  ASSERT_EQ(drawn.exitStatus, 0) << drawn.err;
  const std::string svg = readFile(dir.file("map01.svg"));
  const Image image = renderSvg(dir.file("map01.svg"), dir.file("map01.png"));
  // The frame from the SVG's own size: the map's bounds are the lines'
  // plus 16, which the test takes from the level's vertices.
  double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
  for (const tree::TreeVertex& v : data.ownVertices) {
    // Coordinates are 16.16 fixed point, so 65536 is one map unit.
    left = std::min(left, v.x / 65536.0), right = std::max(right, v.x / 65536.0);
    bottom = std::min(bottom, v.y / 65536.0), top = std::max(top, v.y / 65536.0);
  }
  const render::PictureFrame frame = render::frameOf({left - 16, bottom - 16, right + 16, top + 16});
  ASSERT_NEAR(image.width, frame.width, 1.0);
  const double x = root.x / 65536.0, y = root.y / 65536.0;
  // Dividing the direction by its length gives a unit vector, so t below counts in map units
  // whatever the size of the stored direction.
  const double length = std::hypot(root.dx / 65536.0, root.dy / 65536.0);
  const double ux = root.dx / 65536.0 / length, uy = root.dy / 65536.0 / length;
  int onLine = 0, offLine = 0;
  // Walks up to 129 points, 64 units apart, along the root's line to both sides of its origin.
  // Many can fall outside the map and are skipped.
  for (double t = -4096; t <= 4096; t += 64) {
    const geometry::Point on = render::toPicture(frame, {x + t * ux, y + t * uy});
    // Keeps 12 pixels from the edges and from the legend at the bottom. The points to either side
    // are 12 pixels from the line, so they stay inside the picture as well.
    if (on.x < 12 || on.y < 12 || on.x > frame.width - 12 || on.y > frame.height - render::kLegendHeight - 12) {
      continue;
    }
    // On the root's line: blue; 12 pixels to either side: not.
    EXPECT_TRUE(isBlue(image.at(on.x, on.y))) << t;
    ++onLine;
    for (double side : {-12.0, 12.0}) {
      // Steps at right angles to the line. Dividing by the scale turns 12 pixels into map units,
      // because toPicture expects map coordinates.
      const geometry::Point off = render::toPicture(frame, {x + t * ux - side / frame.scale * uy,
                                                            y + t * uy + side / frame.scale * ux});
      offLine += isBlue(image.at(off.x, off.y)) ? 1 : 0;
    }
  }
  // Without this the test would pass if every point had been skipped.
  EXPECT_GT(onLine, 5);
  EXPECT_EQ(offLine, 0);
}

TEST(TreeViewsCorpus, FreedoomAgainstItsZdbspRebuildAndUdmfFromTextmap) {
  VARNEK_REQUIRE_CORPUS();
  const std::string wad = corpus::freedoomWad("freedoom2.wad");
  const std::string rebuilt = corpus::builtPath("freedoom2", "zdbsp");
  TempDir dir;
  ProcessResult diff = runProcess({VARNEK_TREE_BINARY, "diff", "--format=json", wad, rebuilt, "MAP01"});
  const std::vector<nlohmann::json> lines = jsonLines(diff.out);
  ASSERT_EQ(lines.size(), 2u) << diff.err;
  const size_t differences = lines[0]["differences"].size();
  ASSERT_GT(differences, 0u);
  ProcessResult drawn =
      runProcess({VARNEK_TREE_BINARY, "draw", "--regions=off", wad, rebuilt, "MAP01", "-o", dir.file("two.svg")});
  ASSERT_EQ(drawn.exitStatus, 1) << drawn.err;
  const Image image = renderSvg(dir.file("two.svg"), dir.file("two.png"));
  const std::string svg = readFile(dir.file("two.svg"));
  // The count comes from diff, so the two commands are held to the same number. The text stops
  // before a plural s and fits one difference as well as many.
  EXPECT_NE(svg.find("MAP01: freedoom2.wad against freedoom2.zdbsp.wad: " + std::to_string(differences) +
                     " difference"),
            std::string::npos);
  // The trees part at the root: the whole map is one differing region, its
  // corner filled.
  EXPECT_EQ(lines[0]["differences"][0]["path"], "");
  EXPECT_TRUE(isDiffering(image.at(render::kPictureMargin + 2, render::kPictureMargin + 2)));

  // A UDMF level drawn from its TEXTMAP: one <line> per linedef block, as
  // many as the binary level has LINEDEFS records; its GL tree's partitions.
  const std::string udmf = corpus::builtPath("udmf-freedoom2-MAP01", "zdbsp");
  ProcessResult fromText = runProcess({VARNEK_TREE_BINARY, "draw", "--tree=gl", udmf, "MAP01", "-o", dir.file("udmf.svg")});
  ASSERT_EQ(fromText.exitStatus, 0) << fromText.err;
  renderSvg(dir.file("udmf.svg"), dir.file("udmf.png"));
  // ElementTree puts the namespace in front of each tag name, which is why the script adds it to
  // its searches. It counts the lines that are direct children of the two groups, so strokes
  // elsewhere, such as in a legend, are left out.
  ProcessResult counted = runProcess(
      {"/usr/bin/python3", "-c",
       "import sys, xml.etree.ElementTree as E\n"
       "n = '{http://www.w3.org/2000/svg}'\n"
       "root = E.parse(sys.argv[1]).getroot()\n"
       "groups = {g.get('id'): g for g in root.iter(n + 'g')}\n"
       "print(len(groups['lines'].findall(n + 'line')), len(groups['partitions'].findall(n + 'line')))\n",
       dir.file("udmf.svg")});
  ASSERT_EQ(counted.exitStatus, 0) << counted.err;
  ProcessResult stats = runProcess({VARNEK_TREE_BINARY, "stats", "--format=json", "--tree=gl", udmf, "MAP01"});
  const std::vector<nlohmann::json> measured = jsonLines(stats.out);
  ASSERT_EQ(measured.size(), 1u);
  tree::WadSet set;
  std::string error;
  ASSERT_TRUE(tree::openWadSet(wad, PathSyntax::Posix, &set, &error));
  tree::Findings warnings;
  const tree::LevelList levels = tree::indexLevels(set, &warnings);
  // A LINEDEFS record in the Doom format is 14 bytes, so the lump's size divided by 14 is the
  // number of lines.
  const uint32_t lineDefs = tree::findLevel(levels, "MAP01")->lump(tree::LumpRole::LineDefs).entry->size / 14;
  // Every node's partition meets its region in a real tree.
  EXPECT_EQ(counted.out, std::to_string(lineDefs) + " " + std::to_string(measured[0]["sides"][0]["nodes"].get<int>()) + "\n");
}

// stats and draw on MAP01 in every format the corpus builds: the format
// named, the measures consistent with one another (a binary tree's mean
// leaf depth is never below log2 of its leaves), and every partition of a
// real builder's tree drawn, since each one cuts its region.
TEST(TreeViewsCorpus, StatsAndDrawInEveryFormat) {
  VARNEK_REQUIRE_CORPUS();
  struct Case {
    const char* source;
    const char* command;
    const char* tree;
    const char* format;
  } cases[] = {
      {"freedoom2", "zdbsp", "normal", "vanilla"},
      {"freedoom2", "zdbsp -X", "normal", "XNOD"},
      {"freedoom2", "zdbsp -z", "normal", "ZNOD"},
      {"freedoom2", "zdbsp -G -X", "gl", "XGLN"},
      {"freedoom2", "zdbsp -g -z", "gl", "ZGLN"},
      {"udmf-shifted-freedoom2-MAP01", "zdbsp", "gl", "XGL3"},
      {"udmf-shifted-freedoom2-MAP01", "zdbsp -z", "gl", "ZGL3"},
      {"freedoom2", "glbsp -v1", "gl", "GLv1"},
      {"freedoom2", "glbsp", "gl", "GLv2"},
      {"freedoom2", "glbsp -v3", "gl", "GLv3"},
      {"freedoom2", "glbsp -v5", "gl", "GLv5"},
      {"freedoom2", "zdbsp -g -5", "gl", "GLv5-zdbsp"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // The source and the builder's command together name the prepared WAD, so both must match a
    // combination the corpus was built with.
    const std::string wad = corpus::builtPath(c.source, c.command);
    const std::string tree = std::string("--tree=") + c.tree;
    ProcessResult stats = runProcess({VARNEK_TREE_BINARY, "stats", "--format=json", tree, wad, "MAP01"});
    ASSERT_EQ(stats.exitStatus, 0) << stats.err;
    const std::vector<nlohmann::json> lines = jsonLines(stats.out);
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json& side = lines[0]["sides"][0];
    EXPECT_EQ(side["format"], c.format);
    const int64_t nodes = side["nodes"].get<int64_t>(), segs = side["segs"].get<int64_t>();
    // In a binary tree where every node has two children there is always one leaf more than there
    // are nodes.
    EXPECT_EQ(side["subsectors"].get<int64_t>(), nodes + 1);
    // The small allowance covers rounding in the printed figures, since a perfectly balanced tree
    // has a mean equal to the ideal.
    EXPECT_GE(side["meanDepth"].get<double>() + 0.001, side["idealDepth"].get<double>());
    EXPECT_GE(static_cast<double>(side["maxDepth"].get<int64_t>()), side["meanDepth"].get<double>());
    EXPECT_LE(side["splitSegs"].get<int64_t>() + side["minisegs"].get<int64_t>(), segs);
    // A loose lower limit of 14 bytes per node, half a vanilla record, leaves room for the
    // compressed formats.
    EXPECT_GT(side["lumpBytes"].get<int64_t>(), 28 * nodes / 2);
    const bool gl = std::string(c.tree) == "gl";
    // Minisegs run along partitions to close a leaf's outline. GL trees store them and normal
    // trees do not, so their presence must agree with the kind of tree asked for.
    EXPECT_EQ(side["minisegs"].get<int64_t>() > 0, gl);

    const std::string svg = dir.file(std::string(c.format) + ".svg");
    ProcessResult drawn = runProcess({VARNEK_TREE_BINARY, "draw", tree, wad, "MAP01", "-o", svg});
    ASSERT_EQ(drawn.exitStatus, 0) << drawn.err;
    ProcessResult counted = runProcess(
        {"/usr/bin/python3", "-c",
         "import sys, xml.etree.ElementTree as E\n"
         "n = '{http://www.w3.org/2000/svg}'\n"
         "groups = {g.get('id'): g for g in E.parse(sys.argv[1]).getroot().iter(n + 'g')}\n"
         "print(len(groups['partitions'].findall(n + 'line')))\n",
         svg});
    ASSERT_EQ(counted.exitStatus, 0) << counted.err;
    EXPECT_EQ(counted.out, std::to_string(nodes) + "\n");
  }
}

}  // namespace
}  // namespace varnek
