// The real binary on Freedoom's levels and on their rebuilds by zdbsp and
// glbsp: every level matches itself, a builder matches its own second run,
// and the reports between different builds parse and agree, piece by piece,
// with the two trees and with the exit status.
#include "tests/corpus/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "testing/run_process.h"

namespace varnek::corpus {
namespace {

using testing::ProcessResult;
using testing::runProcess;
using testing::varnekBinary;

const std::string kBanner = "Compare Version 1.0\n\n";

std::string baseOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string progressPrefix(const std::string& level) {
  char text[32];
  std::snprintf(text, sizeof text, "\r  %-8.8s: ", level.c_str());
  return text;
}

ProcessResult runVarnek(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), varnekBinary());
  return runProcess(arguments);
}

// Both ways of running: the binary writes nothing but the banner and exits
// 0, and the console (through the library) shows one "NODES Match" per level.
void expectEveryLevelMatches(const std::string& first, const std::string& second,
                             const std::vector<std::string>& levels) {
  ProcessResult result = runVarnek({first, second});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kBanner);

  LibraryRun run = runLibrary({first, second});
  std::string console = "Comparing: " + baseOf(first) + " and " + baseOf(second) + "\r\n\n";
  for (const std::string& level : levels) console += progressPrefix(level) + "{NODES Match}\r\n";
  console += "\r\n";
  EXPECT_EQ(run.total, 0);
  EXPECT_EQ(run.console, console);
}

// ---- 1. Every level against itself

class SelfComparison : public ::testing::TestWithParam<const char*> {};

TEST_P(SelfComparison, EveryLevelMatchesWithNoReport) {
  VARNEK_REQUIRE_CORPUS();
  const std::string wad = freedoomWad(GetParam());
  const std::vector<std::string> levels = levelNames(wad);
  ASSERT_FALSE(levels.empty());

  expectEveryLevelMatches(wad, wad, levels);
}

INSTANTIATE_TEST_SUITE_P(Freedoom, SelfComparison,
                         ::testing::Values("freedoom1.wad", "freedoom2.wad"),
                         [](const auto& info) { return std::string(info.param).substr(0, 9); });

// ---- 2. A node builder run twice

struct BuilderCase {
  Builder builder;
  const char* wad;
};

class RunTwice : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(RunTwice, MatchesItselfLevelForLevel) {
  VARNEK_REQUIRE_CORPUS();
  const std::string input = freedoomWad(GetParam().wad);
  const std::string first = rebuilt(GetParam().builder, input, 0);
  const std::string second = rebuilt(GetParam().builder, input, 1);
  ASSERT_FALSE(first.empty() || second.empty());

  expectEveryLevelMatches(first, second, levelNames(input));
}

INSTANTIATE_TEST_SUITE_P(Freedoom, RunTwice,
                         ::testing::Values(BuilderCase{Builder::Zdbsp, "freedoom1.wad"},
                                           BuilderCase{Builder::Zdbsp, "freedoom2.wad"},
                                           BuilderCase{Builder::Glbsp, "freedoom1.wad"},
                                           BuilderCase{Builder::Glbsp, "freedoom2.wad"}),
                         [](const auto& info) {
                           return std::string(builderName(info.param.builder)) + "_" +
                                  std::string(info.param.wad).substr(0, 9);
                         });

// ---- 3. Reports between different builds

struct LevelReport {
  std::string level;
  int differences = 0;
  std::string out;
};

using SourceOf = std::function<std::string(const std::string& level)>;

// Runs the binary on spec1 and spec2 for each level alone and for all of
// them at once.  Each level's report must parse and agree with the trees of
// the WADs that supply the level (sourceN), and its exit status with its
// number of differences; the whole run must print the levels' reports one
// after the other and exit with the status of their sum.
std::vector<LevelReport> checkReports(const std::string& spec1, const std::string& spec2,
                                      const std::vector<std::string>& levels,
                                      const SourceOf& source1, const SourceOf& source2) {
  std::vector<LevelReport> reports;
  std::string allOut;
  int64_t total = 0;
  for (const std::string& level : levels) {
    SCOPED_TRACE(level);
    auto started = std::chrono::steady_clock::now();
    ProcessResult result = runVarnek({spec1, spec2, level});
    auto took = std::chrono::steady_clock::now() - started;
    std::vector<Piece> pieces;
    std::string failure = parseReport(result.out, &pieces);
    EXPECT_EQ(failure, "");
    std::optional<std::vector<Node>> nodes1 = normalizedNodes(source1(level), level);
    std::optional<std::vector<Node>> nodes2 = normalizedNodes(source2(level), level);
    if (!nodes1 || !nodes2) {
      ADD_FAILURE() << "level missing from " << source1(level) << " or " << source2(level);
      continue;
    }
    EXPECT_EQ(checkReport(pieces, *nodes1, *nodes2), "");
    int differences = differenceCount(pieces);
    EXPECT_EQ(result.exitStatus, exitStatusFor(differences));
    EXPECT_EQ(result.err, kBanner);
    // A builder leaves no node shared between two subtrees.
    for (const Piece& piece : pieces) EXPECT_NE(piece.kind, Piece::ReachedTwice);
    reports.push_back(LevelReport{level, differences, result.out});
    allOut += result.out;
    total += differences;
    ::testing::Test::RecordProperty(
        level,
        std::to_string(differences) + " differences, " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
            " ms");
  }
  ProcessResult all = runVarnek({spec1, spec2});
  EXPECT_EQ(all.out, allOut);
  EXPECT_EQ(all.exitStatus, exitStatusFor(total));
  EXPECT_EQ(all.err, kBanner);
  return reports;
}

std::string summary(const std::vector<LevelReport>& reports) {
  std::string text;
  int total = 0;
  for (const LevelReport& report : reports) {
    text += " " + report.level + "=" + std::to_string(report.differences);
    total += report.differences;
  }
  return "total " + std::to_string(total) + ":" + text;
}

enum class Side { Original, Zdbsp, Glbsp };

std::string wadFor(Side side) {
  const std::string freedoom2 = freedoomWad("freedoom2.wad");
  switch (side) {
    case Side::Original:
      return freedoom2;
    case Side::Zdbsp:
      return rebuilt(Builder::Zdbsp, freedoom2);
    case Side::Glbsp:
      return rebuilt(Builder::Glbsp, freedoom2);
  }
  return "";
}

const char* sideName(Side side) {
  return side == Side::Original ? "original" : side == Side::Zdbsp ? "zdbsp" : "glbsp";
}

class Rebuilds : public ::testing::TestWithParam<std::pair<Side, Side>> {};

TEST_P(Rebuilds, ReportsParseAndAgreeWithBothTrees) {
  VARNEK_REQUIRE_CORPUS();
  const std::string first = wadFor(GetParam().first);
  const std::string second = wadFor(GetParam().second);
  ASSERT_FALSE(first.empty() || second.empty());
  const std::vector<std::string> levels = levelNames(first);
  ASSERT_EQ(levels, levelNames(second));

  std::vector<LevelReport> reports = checkReports(
      first, second, levels, [&](const std::string&) { return first; },
      [&](const std::string&) { return second; });
  int total = 0;
  for (const LevelReport& report : reports) total += report.differences;
  // Two builders never partition all of Freedoom alike; a run without any
  // difference would have checked no report at all.
  EXPECT_GT(total, 0);
  std::printf("%s against %s: %s\n", sideName(GetParam().first), sideName(GetParam().second),
              summary(reports).c_str());
}

INSTANTIATE_TEST_SUITE_P(Freedoom2, Rebuilds,
                         ::testing::Values(std::pair{Side::Original, Side::Zdbsp},
                                           std::pair{Side::Original, Side::Glbsp},
                                           std::pair{Side::Zdbsp, Side::Glbsp}),
                         [](const auto& info) {
                           return std::string(sideName(info.param.first)) + "_" +
                                  sideName(info.param.second);
                         });

// The reader of the report is what the tests above rest on: a real report
// with one fault put in must not pass it.
TEST(ReportReader, RejectsARealReportWithOneFault) {
  VARNEK_REQUIRE_CORPUS();
  const std::string first = wadFor(Side::Zdbsp);
  const std::string second = wadFor(Side::Glbsp);
  ASSERT_FALSE(first.empty() || second.empty());
  // The level with the longest report.
  std::string level, report;
  for (const std::string& name : levelNames(first)) {
    ProcessResult result = runVarnek({first, second, name});
    if (std::count(result.out.begin(), result.out.end(), '\n') >
        std::count(report.begin(), report.end(), '\n')) {
      level = name;
      report = result.out;
    }
  }
  const std::vector<Node> nodes1 = *normalizedNodes(first, level);
  const std::vector<Node> nodes2 = *normalizedNodes(second, level);
  std::vector<Piece> pieces;
  ASSERT_EQ(parseReport(report, &pieces), "");
  ASSERT_EQ(checkReport(pieces, nodes1, nodes2), "");
  ASSERT_GE(pieces.size(), 2u);
  ASSERT_TRUE(pieces[0].kind == Piece::Partition && pieces[1].kind != Piece::NearMiss);
  ASSERT_FALSE(pieces.back().path.empty()) << "no difference below the roots in " << level;

  // Faults put into the pieces, then the pieces written out again.
  auto render = [](const std::vector<Piece>& list) {
    std::string text;
    for (const Piece& piece : list) {
      switch (piece.kind) {
        case Piece::NearMiss:
          text += "tx = " + piece.tx + "  ty = " + piece.ty + "\n";
          break;
        case Piece::LeafNode:
          text += "\n" + piece.path + ": Leaf != Node";
          break;
        case Piece::ReachedTwice:
          text += "\n" + piece.path + ": Node reached twice";
          break;
        case Piece::Partition:
          text += "\n" + piece.path + ":";
          for (const NodeLine& line : piece.lines) {
            char buffer[160];
            std::snprintf(buffer, sizeof buffer, "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d",
                          line.index, line.x, line.y, line.dx, line.dy, line.leftKind, line.left,
                          line.rightKind, line.right);
            text += buffer;
          }
          break;
      }
    }
    return text;
  };
  ASSERT_EQ(render(pieces), report);
  size_t deep = 0;
  while (pieces[deep].path.empty()) ++deep;
  const std::vector<std::pair<const char*, std::function<void(std::vector<Piece>&)>>> faults = {
      {"a path letter turned",
       [&](std::vector<Piece>& list) {
         char& last = list[deep].path.back();
         last = last == 'R' ? 'L' : 'R';
       }},
      {"a path one letter longer", [&](std::vector<Piece>& list) { list[deep].path += 'R'; }},
      {"a node index changed", [](std::vector<Piece>& list) { ++list[0].lines[1].index; }},
      {"a child printed on the other side",
       [](std::vector<Piece>& list) { std::swap(list[0].lines[0].left, list[0].lines[0].right); }},
      {"the two node lines exchanged",
       [](std::vector<Piece>& list) { std::swap(list[0].lines[0], list[0].lines[1]); }},
      {"a stray near-miss line",
       [](std::vector<Piece>& list) {
         Piece nearMiss;
         nearMiss.tx = "0.5";
         nearMiss.ty = "0";
         list.insert(list.begin(), nearMiss);
       }},
      {"two pieces out of the walk's order",
       [](std::vector<Piece>& list) { std::swap(list[0], list[1]); }},
  };
  for (const auto& [what, fault] : faults) {
    SCOPED_TRACE(what);
    std::vector<Piece> faulty = pieces;
    fault(faulty);
    std::vector<Piece> reread;
    ASSERT_EQ(parseReport(render(faulty), &reread), "");
    EXPECT_NE(checkReport(reread, nodes1, nodes2), "");
  }
  // Text out of form does not parse.
  for (const std::string& text :
       {report.substr(1), report + "x", report.substr(0, report.size() - 1) + "x",
        "tx = 0.5 ty = 0\n" + report, std::string("\n: Leaf != node")}) {
    EXPECT_NE(parseReport(text, &pieces), "") << text.substr(0, 40);
  }
}

// ---- 5. Through a stack: a rebuilt level merged over the IWAD

class Stack : public ::testing::Test {
 protected:
  static constexpr const char* kLevel = "MAP03";

  // The patch: freedoom2's level kLevel alone, with nodes rebuilt by zdbsp.
  void SetUp() override {
    VARNEK_REQUIRE_CORPUS();
    iwad = freedoomWad("freedoom2.wad");
    myMap = built("mymap", "zdbsp");
    ASSERT_FALSE(myMap.empty());
    ASSERT_EQ(levelNames(myMap), std::vector<std::string>{kLevel});
    stackSpec = iwad + "+" + myMap;
  }

  std::string sourceInStack(const std::string& level) const {
    return level == kLevel ? myMap : iwad;
  }

  std::string iwad, myMap, stackSpec;
};

TEST_F(Stack, MergesTheLevelOverTheIwadAndComparesIt) {
  LibraryRun stacked = runLibrary({stackSpec, iwad});
  LibraryRun alone = runLibrary({myMap, iwad, kLevel});
  EXPECT_GT(alone.total, 0) << "zdbsp should partition " << kLevel << " otherwise than Freedoom";
  EXPECT_EQ(stacked.total, alone.total);
  EXPECT_EQ(stacked.out, alone.out);
  EXPECT_EQ(stacked.err, kBanner);

  std::string console = "Merging: " + myMap + " with freedoom2.wad\r\n\r\n" +
                        "Comparing: freedoom2.wad+" + baseOf(myMap) + " and freedoom2.wad\r\n\n";
  for (const std::string& level : levelNames(iwad)) {
    console += progressPrefix(level) + (level == kLevel ? "" : "{NODES Match}") + "\r\n";
  }
  console += "\r\n";
  EXPECT_EQ(stacked.console, console);
}

TEST_F(Stack, ReportsAgainstRebuildsParseAndAgreeWithTheMergedLevel) {
  const std::vector<std::string> levels = levelNames(iwad);
  for (Side side : {Side::Original, Side::Glbsp}) {
    SCOPED_TRACE(sideName(side));
    const std::string other = wadFor(side);
    ASSERT_FALSE(other.empty());
    std::vector<LevelReport> stacked = checkReports(
        stackSpec, other, levels, [this](const std::string& level) { return sourceInStack(level); },
        [&](const std::string&) { return other; });
    // Level for level, the stack reports what the WAD supplying the level
    // reports on its own.
    for (const LevelReport& report : stacked) {
      ProcessResult alone = runVarnek({sourceInStack(report.level), other, report.level});
      EXPECT_EQ(report.out, alone.out) << report.level;
      EXPECT_EQ(exitStatusFor(report.differences), alone.exitStatus) << report.level;
    }
  }
}

}  // namespace
}  // namespace varnek::corpus
