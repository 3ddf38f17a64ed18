// What the tests on real maps share: where Freedoom and the node builders
// are, the rebuilt WADs (made once per test run by the corpus fixture),
// levels read from a WAD as raw lumps and written back, runs of the
// comparison through the library, and a reader of the difference report that
// checks every piece against the two normalized trees.
#ifndef VARNEK_TESTS_CORPUS_CORPUS_H
#define VARNEK_TESTS_CORPUS_CORPUS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tree/classic_level.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "tests/corpus/corpus_files.h"
#include "tests/corpus/level_lumps.h"
#include "tests/corpus/require_corpus.h"

namespace varnek::corpus {

using testing::Bytes;

// ---- The corpus and the tools

/// The folder of this test process for every WAD it writes.
const testing::TempDir& scratch();

enum class Builder { Zdbsp, Glbsp };
const char* builderName(Builder builder);

/// `input` (freedoomWad("freedoom1.wad") or freedoomWad("freedoom2.wad"))
/// as the corpus fixture rebuilt it: zdbsp by default, glbsp with -n
/// (rebuilding the normal nodes too); `run` 1 is the second run.  Records a
/// failure and returns "" when the file is not there.
std::string rebuilt(Builder builder, const std::string& input, int run = 0);

/// The path of a build of the corpus (corpus_files.h).  Records a failure
/// and returns "" when the table holds no such build or the fixture did not
/// write it.
std::string built(const std::string& source, const std::string& command, int run = 0);

// ---- Levels as lumps

/// Writes a PWAD holding `level` alone into scratch() and returns its path.
std::string writeLevel(const std::string& fileName, const LevelLumps& level);

std::vector<Node> decodeNodes(const Bytes& bytes);
std::vector<SubSector> decodeSubSectors(const Bytes& bytes);

/// The nodes of level `name` of the WAD at `wadPath`, as the library loads
/// them, normalized; none when the level is missing.
std::optional<std::vector<Node>> normalizedNodes(const std::string& wadPath,
                                                 const std::string& name);

// ---- Runs through the library

struct LibraryRun {
  int32_t total = 0;
  std::string out, err, console;
};

/// runComparison on `arguments` (without the program name), with every
/// stream captured and a console on which no key is ever pressed.
LibraryRun runLibrary(const std::vector<std::string>& arguments);

// ---- The difference report

/// One node line: "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d".
struct NodeLine {
  int index = 0, x = 0, y = 0, dx = 0, dy = 0;
  char leftKind = 0;
  int left = 0;
  char rightKind = 0;
  int right = 0;
};

struct Piece {
  enum Kind { NearMiss, LeafNode, Partition, ReachedTwice } kind = NearMiss;
  std::string path;    // the R/L letters (not for NearMiss)
  std::string tx, ty;  // NearMiss: the two values as printed
  NodeLine lines[2];   // Partition: first level's node, then second level's
};

/// The node line that the report prints for `node` at `index`.
std::string nodeLine(const Node& node, int index);

/// Splits `report` into pieces; every byte must belong to one, each in its
/// exact form.  Returns "" or what does not parse, and where.
std::string parseReport(const std::string& report, std::vector<Piece>* pieces);

/// The number of differences the pieces stand for (all but near misses).
int differenceCount(const std::vector<Piece>& pieces);

/// Checks the pieces against the normalized trees of the two levels: every
/// path leads from the roots through pairs of matching nodes to the pair it
/// names, that pair differs in the way the piece says, node lines print the
/// nodes found there, a near-miss line stands exactly before the header of
/// each pair whose lines nearly meet, paths come in the walk's order and none
/// lies below another.  Returns "" or the first problem.
std::string checkReport(const std::vector<Piece>& pieces, const std::vector<Node>& nodes1,
                        const std::vector<Node>& nodes2);

/// True when the normalized nodes carry the same line, as the comparison
/// decides it; `nearMiss` receives the near-miss line that deciding writes
/// ("" when none).
bool sameLine(const Node& node1, const Node& node2, std::string* nearMiss);

/// The exit status of a run whose levels found `total` differences in all
/// (total >= 0).
int exitStatusFor(int64_t total);

}  // namespace varnek::corpus

#endif
