#include "compare/tree_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "compare/normalize.h"

namespace varnek {

namespace {

Node canonicalForm(const Node& stored) {
  Node node = stored;
  normalizePartitions(1, &node);
  return node;
}

}  // namespace

bool samePartition(const Node& node1, const Node& node2, Output& output) {
  const int32_t dx1 = node1.dx, dy1 = node1.dy, dx2 = node2.dx, dy2 = node2.dy;
  // Two nonzero directions have one canonical form exactly when they are
  // parallel: both shorten to the same primitive vector up to its sign, and
  // the sign is then fixed, except for a component of -32768, which only a
  // direction stored in that one orientation can have.  A zero direction
  // stays (0, 0) and is parallel to every other.
  if (int64_t{dx1} * dy2 != int64_t{dy1} * dx2) return false;
  if (((dx1 | dy1) == 0) != ((dx2 | dy2) == 0)) return false;
  // Shortening keeps a zero component zero and a nonzero one nonzero.
  if (dx1 == 0) return node1.x == node2.x;
  if (dy1 == 0) return node1.y == node2.y;
  // A second point exactly on the first line (the usual case for matching
  // trees) gives one rational for tx and ty, so both round to the same double
  // and c is 0.  Whether it is on the line does not depend on the length or
  // the sign of the direction, and the canonical direction is a multiple of
  // the stored one unless it keeps a component of -32768 that reversing
  // could not negate.  64 bits, since the products reach 2^32.
  const int32_t offsetX = int32_t{node2.x} - int32_t{node1.x};
  const int32_t offsetY = int32_t{node2.y} - int32_t{node1.y};
  if (int64_t{offsetX} * dy1 == int64_t{offsetY} * dx1 && dx1 != -32768 && dy1 != -32768) {
    return true;
  }
  // Off the line: tx and ty are measured in the canonical direction.
  const Node canonical = canonicalForm(node1);
  const double tx = static_cast<double>(offsetX) / canonical.dx;
  const double ty = static_cast<double>(offsetY) / canonical.dy;
  const double c = std::fabs(tx - ty);
  if (c < 0.001) return true;
  if (c < 1.0) output.print(Stream::Out, "tx = %g  ty = %g\n", tx, ty);
  return false;
}

namespace {

// The report's pieces are formatted here rather than by printf: a report of
// many differences spent most of its time parsing the same formats again.

// printf's "%5d": right-aligned in five columns, wider when it must be.
char* putNumber(char* out, int32_t value) {
  char digits[11];
  int count = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[count++] = '-';
  for (int pad = count; pad < 5; ++pad) *out++ = ' ';
  while (count > 0) *out++ = digits[--count];
  return out;
}

char* putText(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

// "\n%*.*s" with the depth as width and precision: a line break and the
// path's letters, which are never NUL.
void writePath(const std::string& path, uint32_t depth, Output& output) {
  output.write(Stream::Out, "\n", 1);
  output.write(Stream::Out, path.data(), depth);
}

}  // namespace

void printNode(const Node& node, int32_t index, Output& output) {
  // "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d"
  auto kind = [](uint16_t child) { return (child & kSubSectorBit) ? 'S' : 'N'; };
  char line[96];
  char* out = line;
  *out++ = '\n';
  out = putNumber(out, index);
  out = putText(out, " - (");
  out = putNumber(out, node.x);
  *out++ = ',';
  out = putNumber(out, node.y);
  out = putText(out, ") (");
  out = putNumber(out, node.dx);
  *out++ = ',';
  out = putNumber(out, node.dy);
  out = putText(out, ") L: ");
  *out++ = kind(node.child[1]);
  *out++ = ' ';
  out = putNumber(out, node.child[1] & 0x7FFF);
  out = putText(out, " R: ");
  *out++ = kind(node.child[0]);
  *out++ = ' ';
  out = putNumber(out, node.child[0] & 0x7FFF);
  output.write(Stream::Out, line, static_cast<size_t>(out - line));
}

namespace {

// One pair of the walk, compared at `depth`.  A left child pair carries
// `leftTurn`: its parents' letter becomes 'L' once the 'R' side below them
// is done, that is, when this pair comes off the stack.
struct WalkStep {
  int32_t a;
  int32_t b;
  uint32_t depth;
  bool leftTurn;
};

}  // namespace

int32_t compareSubtrees(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2,
                        int32_t a, int32_t b, Output& output) {
  // One path letter per level of descent.  Each level of a matching path
  // compares a node not compared before, so the depth stays below both node
  // counts.
  std::string path(std::max(nodes1.size(), nodes2.size()), '\0');
  // Bytes, not vector<bool>: one flag is tested and set per compared node.
  std::vector<uint8_t> seen1(nodes1.size(), 0);
  std::vector<uint8_t> seen2(nodes2.size(), 0);
  // The left pairs still to compare; the right pair is compared next
  // without a detour through this stack.  At most one pair per level of
  // descent is pending, and 64 covers the depth of any balanced tree.
  std::vector<WalkStep> pending;
  pending.reserve(64);
  int32_t differences = 0;

  for (WalkStep step{a, b, 0, false};;) {
    if (step.leftTurn) path[step.depth - 1] = 'L';
    const bool leaf1 = (step.a & kSubSectorBit) != 0;
    const bool leaf2 = (step.b & kSubSectorBit) != 0;
    if (leaf1 != leaf2) {
      writePath(path, step.depth, output);
      output.write(Stream::Out, ": Leaf != Node", 14);
      ++differences;
    } else if (leaf1) {
      // Two subsectors always match.
    } else if (seen1[step.a] || seen2[step.b]) {
      writePath(path, step.depth, output);
      output.write(Stream::Out, ": Node reached twice", 20);
      ++differences;
    } else {
      seen1[step.a] = 1;
      seen2[step.b] = 1;
      const Node& p = nodes1[step.a];
      const Node& q = nodes2[step.b];
      if (samePartition(p, q, output)) {
        // The canonical right child: child[1] when normalizing would
        // reverse the direction.
        const int right1 = isReversed(p), right2 = isReversed(q);
        path[step.depth] = 'R';
        pending.push_back({p.child[1 - right1], q.child[1 - right2], step.depth + 1, true});
        step = {p.child[right1], q.child[right2], step.depth + 1, false};
        continue;
      }
      writePath(path, step.depth, output);
      output.write(Stream::Out, ":", 1);
      printNode(canonicalForm(p), step.a, output);
      printNode(canonicalForm(q), step.b, output);
      ++differences;
    }
    if (pending.empty()) break;
    step = pending.back();
    pending.pop_back();
  }
  return differences;
}

}  // namespace varnek
