// `varnek-tree check` and `draw --check` run as processes on Freedoom's
// rebuilds: the JSON report's lines and summary agree, the exit status
// says whether any rule found a fault, the report is the same for any
// --jobs, and a box shrunk in the bytes of a real NODES lump is found at
// its node with its amount and drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/run_process.h"
#include "testing/temp_dir.h"
#include "tests/corpus/corpus_files.h"
#include "tests/corpus/level_lumps.h"
#include "tests/corpus/require_corpus.h"

namespace varnek::corpus {
namespace {

using testing::ProcessResult;
using testing::runProcess;

// The caller's arguments follow "check" in the order given, so each test controls the full command
// line and then reads exitStatus, out and err from the result.
ProcessResult check(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {VARNEK_TREE_BINARY, "check"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runProcess(argv);
}

// Only text closed by a newline counts as a line: "{}\n{" gives one entry, and the unfinished tail
// is dropped. The count checks in the tests therefore also catch a last line without its newline.
std::vector<nlohmann::json> jsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    if (end == std::string::npos) break;
    // With exceptions turned off, malformed or empty text becomes a discarded value instead of a
    // throw, and is_object() is false for it.
    lines.push_back(nlohmann::json::parse(out.substr(start, end - start), nullptr, false));
    start = end + 1;
  }
  return lines;
}

TEST(CheckCommand, JsonOfEveryLevelAgreesWithItsSummary) {
  VARNEK_REQUIRE_CORPUS();
  const ProcessResult result = check({"--format=json", "--tree=normal,gl", builtPath("freedoom2", "zdbsp -g")});
  // MAP20's map faults give findings in both trees.
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  std::vector<nlohmann::json> lines = jsonLines(result.out);
  // One line for each of the 32 levels' two trees, then the summary: 65 in all.
  ASSERT_EQ(lines.size(), 2 * 32 + 1u);
  // Copied rather than referenced, because pop_back destroys the element it comes from. The loop
  // below then sees tree lines only.
  const nlohmann::json summary = lines.back()["summary"];
  lines.pop_back();
  EXPECT_EQ(summary["levels"], 32);
  EXPECT_EQ(summary["trees"], 64);
  uint64_t findings = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const nlohmann::json& line = lines[k];
    ASSERT_TRUE(line.is_object());
    EXPECT_EQ(line["tree"], k % 2 == 0 ? "normal" : "gl");
    EXPECT_EQ(line["format"], k % 2 == 0 ? "vanilla" : "GLv2");
    EXPECT_EQ(line["status"], "ok");
    EXPECT_TRUE(line["polygonRules"].get<bool>());
    uint64_t total = 0;
    // The per-rule counts and the list of findings are separate parts of the line, so their sum
    // and length are compared, and the running total is held against the summary after the loop.
    for (const auto& [rule, count] : line["rules"].items()) total += count.get<uint64_t>();
    EXPECT_EQ(total, line["findings"].size()) << line["level"];
    findings += total;
    if (line["level"] != "MAP20") {
      EXPECT_EQ(total, 0u) << line["level"] << " " << line["tree"];
    }
    for (const nlohmann::json& finding : line["findings"]) {
      EXPECT_FALSE(finding["effect"].get<std::string>().empty());
      EXPECT_TRUE(finding["subsector"].is_number());
    }
  }
  EXPECT_EQ(summary["findings"], findings);
  // Without this, a report with no findings at all would pass the sums above as 0 == 0.
  EXPECT_GT(findings, 0u);
}

TEST(CheckCommand, ReportIsTheSameForAnyJobs) {
  VARNEK_REQUIRE_CORPUS();
  const std::string wad = builtPath("freedoom2", "zdbsp -g");
  const ProcessResult one = check({"--jobs=1", "--tree=gl", wad});
  // The short spelling of the option is used here, so both forms are exercised along with the two
  // job counts.
  const ProcessResult many = check({"-j", "8", "--tree=gl", wad});
  EXPECT_EQ(one.exitStatus, 1);
  EXPECT_EQ(many.exitStatus, 1);
  EXPECT_EQ(one.out, many.out);
  EXPECT_NE(one.out.find("MAP20 gl GLv2: "), std::string::npos);
  // The leading newline pins the summary to the start of a line. Only one tree kind is asked for,
  // so trees equal levels: 31 + 1 = 32.
  EXPECT_NE(one.out.find("\n32 levels, 32 trees: 31 sound, 1 with findings, 0 trouble; "), std::string::npos)
      << one.out.substr(one.out.size() - 300);
}

TEST(CheckCommand, QuietColorAndTrouble) {
  VARNEK_REQUIRE_CORPUS();
  const std::string wad = builtPath("freedoom2", "zdbsp");
  // A single name and a lower-case range together select three levels.
  const ProcessResult sound = check({wad, "MAP01", "map02-map03"});
  EXPECT_EQ(sound.exitStatus, 0) << sound.err;
  EXPECT_EQ(sound.out.substr(0, 28), "MAP01 normal vanilla: sound\n");
  EXPECT_NE(sound.out.find("3 levels, 3 trees: 3 sound, 0 with findings, 0 trouble; 0 findings\n"), std::string::npos);
  // With -q the exit status alone carries the result.
  const ProcessResult quiet = check({"-q", wad, "MAP20"});
  EXPECT_EQ(quiet.exitStatus, 1);
  EXPECT_EQ(quiet.out, "");
  const ProcessResult colored = check({"--color=always", wad, "MAP20"});
  EXPECT_NE(colored.out.find("\033[31m"), std::string::npos);
  // No GL tree in a default zdbsp build: trouble, named on standard error.
  const ProcessResult missing = check({"--tree=gl", wad, "MAP01"});
  EXPECT_EQ(missing.exitStatus, 2);
  // The prefix is 18 characters long, newline included, so nothing may follow "missing" on that
  // line.
  EXPECT_EQ(missing.out.substr(0, 18), "MAP01 gl: missing\n");
  EXPECT_NE(missing.err.find(": MAP01: "), std::string::npos) << missing.err;
  // Naming a tree kind twice is a usage error, which shares status 2 with the missing tree above.
  const ProcessResult usage = check({"--tree=gl,gl", wad});
  EXPECT_EQ(usage.exitStatus, 2);
  EXPECT_NE(usage.err.find("invalid argument 'gl,gl' for '--tree'"), std::string::npos);
}

TEST(CheckCommand, PairsFileChecksEachLinesSet) {
  VARNEK_REQUIRE_CORPUS();
  const testing::TempDir dir;
  const std::string list = dir.file("sets.txt");
  FILE* file = std::fopen(list.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fprintf(file, "# sets\n%s MAP01\n%s MAP02 MAP03\n", builtPath("freedoom2", "zdbsp").c_str(),
               builtPath("freedoom2", "zdbsp -X").c_str());
  // Closing flushes the list to disk before the command opens it.
  std::fclose(file);
  const ProcessResult result = check({"--pairs", list, "--format=json"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<nlohmann::json> lines = jsonLines(result.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["pair"], 2);
  EXPECT_EQ(lines[2]["pair"], 3);
  EXPECT_EQ(lines[2]["format"], "XNOD");
  EXPECT_EQ(lines[3]["summary"]["levels"], 3);
}

// Node N's box of child 1 is bytes 16..23 of its 28-byte record: top,
// bottom, left, right.  Its right edge moved 3 units in.
TEST(CheckCommand, BoxShrunkInTheBytesIsFoundAndDrawn) {
  VARNEK_REQUIRE_CORPUS();
  std::optional<LevelLumps> level = readLevel(builtPath("freedoom2", "zdbsp"), "MAP01");
  ASSERT_TRUE(level.has_value());
  Bytes* nodes = level->find("NODES");
  ASSERT_NE(nodes, nullptr);
  // A record from the middle of the lump: its size / 28 is the number of nodes.
  const size_t node = nodes->size() / 28 / 2;
  // The right edge is the fourth 16-bit value of the box: 16 + 3 * 2 = 22.
  uint8_t* right = nodes->data() + node * 28 + 22;
  // Little-endian, and the cast restores the sign: bytes FD FF make 65533, which becomes -3.
  const int16_t was = static_cast<int16_t>(right[0] | right[1] << 8);
  const int16_t now = static_cast<int16_t>(was - 3);
  // The pointer leads into the level's own lump, so both bytes must be changed before addTo puts
  // the level in the new WAD.
  right[0] = static_cast<uint8_t>(now & 0xFF);
  right[1] = static_cast<uint8_t>((now >> 8) & 0xFF);
  const testing::TempDir dir;
  testing::WadBuilder wad("PWAD");
  level->addTo(wad);
  const std::string path = dir.write("shrunk.wad", wad);

  const ProcessResult result = check({"--format=json", path});
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  const std::vector<nlohmann::json> lines = jsonLines(result.out);
  ASSERT_EQ(lines.size(), 2u);
  const nlohmann::json& findings = lines[0]["findings"];
  // A single edge was altered, so one finding is expected and no other node may be blamed.
  ASSERT_EQ(findings.size(), 1u) << result.out;
  EXPECT_EQ(findings[0]["rule"], "box-too-small");
  EXPECT_EQ(findings[0]["node"], node);
  EXPECT_EQ(findings[0]["child"], 1);
  // zdbsp's boxes hold their segs' ends exactly: 3 units short.
  EXPECT_EQ(findings[0]["amount"], 3);

  const std::string svg = dir.file("shrunk.svg");
  const ProcessResult draw = runProcess({VARNEK_TREE_BINARY, "draw", "--check", path, "MAP01", "-o", svg});
  // Findings set the status to 1 here too, although the picture is still written, as the next
  // steps read it.
  EXPECT_EQ(draw.exitStatus, 1) << draw.err;
  const ProcessResult picture = runProcess({"/bin/cat", svg});
  EXPECT_NE(picture.out.find("1 node with findings (its box)"), std::string::npos);
  EXPECT_NE(picture.out.find("0 subsectors with findings"), std::string::npos);
  // The dashed group must open directly onto a polygon, which shows that it is not empty.
  EXPECT_NE(picture.out.find("stroke-dasharray=\"4 3\">\n<polygon points="), std::string::npos);
  // A real SVG renderer reads the picture.
  const std::string renderer = findTool("rsvg-convert");
  // Outside CI a missing renderer skips only the rendering, since the checks above have already
  // run. In CI the test goes on without skipping.
  if (renderer.empty() && !inCi()) GTEST_SKIP() << "no rsvg-convert (package librsvg2-bin)";
  const ProcessResult rendered = runProcess({renderer, "-o", dir.file("shrunk.png"), svg});
  EXPECT_EQ(rendered.exitStatus, 0) << rendered.err;
}

}  // namespace
}  // namespace varnek::corpus
