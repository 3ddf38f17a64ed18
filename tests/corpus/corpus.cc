/*
 * Runs the comparison library inside the test process and judges the difference report it prints.
 * runLibrary captures the output, parseReport cuts it into pieces without skipping a byte, and
 * checkReport follows each difference's path down both normalized trees, using sameLine to decide
 * whether the nodes it meets match. The trees handed to checkReport have to be those of the
 * compared levels, in the same order. Parser and checker return their problem as text, "" meaning
 * none, while the path lookups record a test failure themselves.
 */
#include "tests/corpus/corpus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/bytes.h"
#include "compare/normalize.h"
#include "driver/run.h"
#include "testing/capture.h"
#include "wad/wad_file.h"

namespace varnek::corpus {

namespace {

// stat follows links, so a link to a regular file passes, while a folder or an unreadable file
// does not.
bool isFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0;
}

void noConsole() {}
bool noKey() { return false; }
int noRead() { return 0; }

}  // namespace

const testing::TempDir& scratch() {
  // A function-local static: the folder is made at the first call and shared by later calls until
  // the process exits.
  static testing::TempDir dir;
  return dir;
}

const char* builderName(Builder builder) { return builder == Builder::Zdbsp ? "zdbsp" : "glbsp"; }

// ADD_FAILURE marks the test as failed without stopping it, and unlike FAIL it works in a function
// that returns a value. A caller therefore has to check for "" before using the path.
std::string built(const std::string& source, const std::string& command, int run) {
  const std::string path = builtPath(source, command, run);
  if (path.empty()) {
    ADD_FAILURE() << "the corpus builds no " << source << " with \"" << command << "\"";
    return "";
  }
  if (!isFile(path)) {
    ADD_FAILURE() << path << " is missing: the fixture corpus_setup writes it (ctest -L corpus)";
    return "";
  }
  return path;
}

// The source is the file name up to its first dot: "/usr/share/games/doom/freedoom2.wad" gives
// "freedoom2". Without a slash, npos + 1 wraps to 0 and the whole input is used. The command
// strings have to match the table's spelling, or built() finds nothing.
std::string rebuilt(Builder builder, const std::string& input, int run) {
  std::string source = input.substr(input.find_last_of('/') + 1);
  source = source.substr(0, source.find('.'));
  return built(source, builder == Builder::Zdbsp ? "zdbsp" : "glbsp -n", run);
}

std::string writeLevel(const std::string& fileName, const LevelLumps& level) {
  testing::WadBuilder wad("PWAD");
  level.addTo(wad);
  return scratch().write(fileName, wad);
}

std::vector<Node> decodeNodes(const Bytes& bytes) {
  std::vector<Node> nodes;
  // A remainder shorter than kNodeSize is dropped. Coordinates are little-endian and signed: bytes
  // 38 FF make 0xFF38 = 65336, which the cast to int16_t turns into -200. Children stay unsigned
  // because they carry kSubSectorBit beside the number.
  for (size_t at = 0; at + kNodeSize <= bytes.size(); at += kNodeSize) {
    const uint8_t* p = bytes.data() + at;
    Node node;
    node.x = static_cast<int16_t>(p[0] | p[1] << 8);
    node.y = static_cast<int16_t>(p[2] | p[3] << 8);
    node.dx = static_cast<int16_t>(p[4] | p[5] << 8);
    node.dy = static_cast<int16_t>(p[6] | p[7] << 8);
    std::memcpy(node.bbox, p + 8, 16);
    node.child[0] = static_cast<uint16_t>(p[24] | p[25] << 8);
    node.child[1] = static_cast<uint16_t>(p[26] | p[27] << 8);
    nodes.push_back(node);
  }
  return nodes;
}

std::vector<SubSector> decodeSubSectors(const Bytes& bytes) {
  std::vector<SubSector> subSectors;
  for (size_t at = 0; at + kSubSectorSize <= bytes.size(); at += kSubSectorSize) {
    const uint8_t* p = bytes.data() + at;
    subSectors.push_back(SubSector{static_cast<uint16_t>(p[0] | p[1] << 8),
                                   static_cast<uint16_t>(p[2] | p[3] << 8)});
  }
  return subSectors;
}

std::optional<std::vector<Node>> normalizedNodes(const std::string& wadPath,
                                                 const std::string& name) {
  WadFile wad(wadPath);
  // The status is tested first, so no lookup runs on a WAD that failed to open.
  if (wad.status != OpenStatus::Ok || wad.findFirst(name.c_str()) == nullptr) return std::nullopt;
  Level level(&wad, name.c_str());
  std::vector<Node> nodes = level.nodes;
  normalizePartitions(static_cast<int32_t>(nodes.size()), nodes.data());
  return nodes;
}

LibraryRun runLibrary(const std::vector<std::string>& arguments) {
  // argv points into these copies, so the vector has to stay unchanged until runComparison
  // returns. The closing null pointer is not counted: two arguments make four entries and an argc
  // of 3.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv{const_cast<char*>("varnek")};
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  testing::CapturedOutput captured;
  ConsoleControl console{noConsole, noConsole, noKey, noRead};
  LibraryRun run;
  run.total = runComparison(static_cast<int>(argv.size()) - 1, argv.data(), captured.output,
                            console, PathSyntax::Posix);
  captured.sync();
  run.out = captured.out;
  run.err = captured.err;
  run.console = captured.console;
  return run;
}

// child[0] is the right side and child[1] the left, although L is printed first; checkReport
// descends by the same mapping. The subsector bit becomes the letter and is masked off the number.
// The format has to stay identical in parseNodeLine and lineText, because checkReport compares the
// printed strings.
std::string nodeLine(const Node& node, int index) {
  auto kind = [](uint16_t child) { return (child & kSubSectorBit) ? 'S' : 'N'; };
  char text[128];
  std::snprintf(text, sizeof text, "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d", index, node.x,
                node.y, node.dx, node.dy, kind(node.child[1]), node.child[1] & kSubSectorNumberMask,
                kind(node.child[0]), node.child[0] & kSubSectorNumberMask);
  return text;
}

namespace {

// A node line at `at` (starting with its line break) in its exact form, or
// false.  `length` receives its length.
bool parseNodeLine(const std::string& report, size_t at, NodeLine* line, std::string* text) {
  if (at >= report.size() || report[at] != '\n') return false;
  size_t end = report.find('\n', at + 1);
  std::string rest =
      report.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  NodeLine read;
  int consumed = 0;
  // sscanf tolerates other spacing, so matching nine fields is not enough. Printing the values
  // again and comparing bytes enforces the column widths: an index 7 written without its four
  // leading blanks is refused.
  if (std::sscanf(rest.c_str(), "%d - (%d,%d) (%d,%d) L: %c %d R: %c %d%n", &read.index, &read.x,
                  &read.y, &read.dx, &read.dy, &read.leftKind, &read.left, &read.rightKind,
                  &read.right, &consumed) != 9) {
    return false;
  }
  char again[160];
  std::snprintf(again, sizeof again, "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d", read.index,
                read.x, read.y, read.dx, read.dy, read.leftKind, read.left, read.rightKind,
                read.right);
  if (report.compare(at, std::strlen(again), again) != 0) return false;
  *line = read;
  *text = again;
  return true;
}

// The same round trip for %g: "0.50" reads as 0.5, prints as "0.5" and is refused, while "0.5"
// passes.
bool isPrintedDouble(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (*end != '\0') return false;
  char again[64];
  std::snprintf(again, sizeof again, "%g", value);
  return text == again;
}

}  // namespace

std::string parseReport(const std::string& report, std::vector<Piece>* pieces) {
  pieces->clear();
  size_t at = 0;
  while (at < report.size()) {
    // `at` is captured by reference, so a branch can move it to the failing spot before it calls
    // this.
    auto failure = [&](const std::string& what) {
      return what + " at byte " + std::to_string(at) + ": \"" + report.substr(at, 80) + "\"";
    };
    Piece piece;
    if (report.compare(at, 5, "tx = ") == 0) {
      size_t end = report.find('\n', at);
      size_t middle = report.find("  ty = ", at);
      if (end == std::string::npos || middle == std::string::npos || middle > end) {
        return failure("near-miss line without its form");
      }
      piece.kind = Piece::NearMiss;
      piece.tx = report.substr(at + 5, middle - at - 5);
      piece.ty = report.substr(middle + 7, end - middle - 7);
      if (!isPrintedDouble(piece.tx) || !isPrintedDouble(piece.ty)) {
        return failure("near-miss values not as %g prints them");
      }
      at = end + 1;
    } else if (report[at] == '\n') {
      // A difference starts with its own line break and ends without one, while a near-miss line
      // ends with one. The path may be empty: "\n:" names the two roots.
      size_t cursor = at + 1;
      while (cursor < report.size() && (report[cursor] == 'R' || report[cursor] == 'L')) ++cursor;
      piece.path = report.substr(at + 1, cursor - at - 1);
      if (cursor >= report.size() || report[cursor] != ':') return failure("path without ':'");
      ++cursor;
      if (report.compare(cursor, 13, " Leaf != Node") == 0) {
        piece.kind = Piece::LeafNode;
        cursor += 13;
      } else if (report.compare(cursor, 19, " Node reached twice") == 0) {
        piece.kind = Piece::ReachedTwice;
        cursor += 19;
      } else {
        piece.kind = Piece::Partition;
        for (NodeLine& line : piece.lines) {
          std::string text;
          if (!parseNodeLine(report, cursor, &line, &text)) {
            at = cursor;
            return failure("header without two node lines");
          }
          cursor += text.size();
        }
      }
      at = cursor;
    } else {
      return failure("text that is no piece of the report");
    }
    pieces->push_back(piece);
  }
  return "";
}

int differenceCount(const std::vector<Piece>& pieces) {
  int count = 0;
  for (const Piece& piece : pieces) count += piece.kind != Piece::NearMiss;
  return count;
}

// With equal directions, tx and ty tell how many direction steps lead from node1 to node2 on each
// axis; the line is the same when they agree. For node1 at (0,0) with direction (64,32), node2 at
// (128,64) gives 2 and 2, a match; (128,80) gives 2 and 2.5, a near miss; (128,96) gives 2 and 3,
// neither. Vertical and horizontal lines are settled first, since they would divide by zero.
bool sameLine(const Node& node1, const Node& node2, std::string* nearMiss) {
  nearMiss->clear();
  if (node1.dx != node2.dx || node1.dy != node2.dy) return false;
  if (node1.dx == 0) return node1.x == node2.x;
  if (node1.dy == 0) return node1.y == node2.y;
  double tx = static_cast<double>(int32_t{node2.x} - int32_t{node1.x}) / node1.dx;
  double ty = static_cast<double>(int32_t{node2.y} - int32_t{node1.y}) / node1.dy;
  double c = std::fabs(tx - ty);
  if (c < 0.001) return true;
  if (c < 1.0) {
    char text[96];
    std::snprintf(text, sizeof text, "tx = %g  ty = %g\n", tx, ty);
    *nearMiss = text;
  }
  return false;
}

namespace {

std::string lineText(const NodeLine& line) {
  char text[160];
  std::snprintf(text, sizeof text, "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d", line.index,
                line.x, line.y, line.dx, line.dy, line.leftKind, line.left, line.rightKind,
                line.right);
  return text;
}

// Walk order: the R side of a pair before its L side.
bool walksBefore(const std::string& a, const std::string& b) {
  // Two paths where one begins with the other give false, so checkReport tests isPrefix first to
  // report that case by its own message.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return a[i] == 'R';
  }
  return false;
}

bool isPrefix(const std::string& a, const std::string& b) {
  return a.size() <= b.size() && b.compare(0, a.size(), a) == 0;
}

}  // namespace

std::string checkReport(const std::vector<Piece>& pieces, const std::vector<Node>& nodes1,
                        const std::vector<Node>& nodes2) {
  if (nodes1.empty() || nodes2.empty()) return "a level without nodes";
  const std::string* previousPath = nullptr;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    const std::string where = "piece " + std::to_string(i) + " (path \"" + piece.path + "\"): ";
    if (piece.kind == Piece::NearMiss) {
      if (i + 1 == pieces.size() || pieces[i + 1].kind != Piece::Partition) {
        return "piece " + std::to_string(i) + ": a near-miss line not followed by a header";
      }
      continue;
    }
    if (piece.kind == Piece::ReachedTwice) return where + "a node reached twice in a tree";
    if (previousPath != nullptr) {
      // Looking at the previous path alone is enough: in walk order, whatever lies below a path
      // comes right after it, before any unrelated path. An empty path is a prefix of all others,
      // so a difference at the roots has to be the only one.
      if (isPrefix(*previousPath, piece.path) || isPrefix(piece.path, *previousPath)) {
        return where + "lies on the path of another difference, \"" + *previousPath + "\"";
      }
      if (!walksBefore(*previousPath, piece.path)) {
        return where + "out of the walk's order after \"" + *previousPath + "\"";
      }
    }
    previousPath = &piece.path;

    // The root is the last node of each list, and the path is followed from there.
    int32_t a = static_cast<int32_t>(nodes1.size()) - 1;
    int32_t b = static_cast<int32_t>(nodes2.size()) - 1;
    std::string nearMiss;
    for (size_t depth = 0; depth < piece.path.size(); ++depth) {
      // This has to come before the lookups below: a subsector reference is no index into the
      // nodes, and an index past the end is stopped here too.
      if ((a & kSubSectorBit) || (b & kSubSectorBit) || a >= static_cast<int32_t>(nodes1.size()) ||
          b >= static_cast<int32_t>(nodes2.size())) {
        return where + "reaches a subsector at depth " + std::to_string(depth);
      }
      if (!sameLine(nodes1[a], nodes2[b], &nearMiss)) {
        return where + "passes differing nodes " + std::to_string(a) + " and " + std::to_string(b) +
               " at depth " + std::to_string(depth);
      }
      int side = piece.path[depth] == 'R' ? 0 : 1;
      a = nodes1[a].child[side];
      b = nodes2[b].child[side];
    }
    const bool leaf1 = (a & kSubSectorBit) != 0;
    const bool leaf2 = (b & kSubSectorBit) != 0;
    if (piece.kind == Piece::LeafNode) {
      if (leaf1 == leaf2) return where + "\"Leaf != Node\" for two children of one kind";
      continue;
    }
    if (leaf1 || leaf2) return where + "node lines for a subsector reference";
    if (a >= static_cast<int32_t>(nodes1.size()) || b >= static_cast<int32_t>(nodes2.size())) {
      return where + "a node index out of range";
    }
    // Besides the verdict, this call leaves in nearMiss the line expected for this very pair. The
    // checks below read it, so no other sameLine call may come in between.
    if (sameLine(nodes1[a], nodes2[b], &nearMiss)) {
      return where + "nodes " + std::to_string(a) + " and " + std::to_string(b) + " do match";
    }
    if (lineText(piece.lines[0]) != nodeLine(nodes1[a], a)) {
      return where + "first node line" + lineText(piece.lines[0]) + " where the tree holds" +
             nodeLine(nodes1[a], a);
    }
    if (lineText(piece.lines[1]) != nodeLine(nodes2[b], b)) {
      return where + "second node line" + lineText(piece.lines[1]) + " where the tree holds" +
             nodeLine(nodes2[b], b);
    }
    // A near-miss line belongs to the header right after it, so the piece before this one is where
    // it must stand. It is required when sameLine produced one and refused when it did not.
    const bool hasNearMiss = i > 0 && pieces[i - 1].kind == Piece::NearMiss;
    if (nearMiss.empty() && hasNearMiss) return where + "a near-miss line for lines far apart";
    if (!nearMiss.empty()) {
      if (!hasNearMiss) return where + "no near-miss line before it; expected " + nearMiss;
      const Piece& line = pieces[i - 1];
      // Rebuilt in sameLine's format, so the values are compared as printed, to the six
      // significant digits of %g.
      std::string printed = "tx = " + line.tx + "  ty = " + line.ty + "\n";
      if (printed != nearMiss) return where + "near-miss line " + printed + " expected " + nearMiss;
    }
  }
  return "";
}

// An exit status keeps only eight bits, so an uncapped 256 would read as 0, as if nothing
// differed. 254 stays 254, and 300 becomes 254.
int exitStatusFor(int64_t total) { return total <= 254 ? static_cast<int>(total) : 254; }

}  // namespace varnek::corpus
