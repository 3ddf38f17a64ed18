#include "render/classic_report.h"

#include <cstddef>
#include <cstring>

namespace varnek {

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

// A literal's length is known here, so the copy is a few moves.
template <size_t N>
char* putText(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + (N - 1);
}

// "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d": at most 86 characters.
constexpr size_t kNodeLine = 96;

char* putNodeLine(char* out, const Node& node, int32_t index) {
  auto kind = [](uint16_t child) { return (child & kSubSectorBit) ? 'S' : 'N'; };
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
  out = putNumber(out, node.child[1] & kSubSectorNumberMask);
  out = putText(out, " R: ");
  *out++ = kind(node.child[0]);
  *out++ = ' ';
  out = putNumber(out, node.child[0] & kSubSectorNumberMask);
  return out;
}

// A record's text goes to the Output in one write when its path is this
// short, as on real maps, whose trees are a few dozen levels deep; a longer
// path (only a hostile tree makes one) is written from the walk's buffer
// rather than copied first.
constexpr size_t kShortPath = 256;

// Inlined into the sink too, which a report of many calls once per record.
[[gnu::always_inline]] inline void renderDifference(const ClassicDifference& difference,
                                                    Output& output) {
  const bool partition = difference.kind == ClassicDifferenceKind::Partition;
  if (partition && difference.nearMiss.found) renderClassicNearMiss(difference.nearMiss, output);
  // "\n%*.*s" with the depth as width and precision: a line break and the
  // path's letters, which are never NUL.
  char text[1 + kShortPath + 1 + 2 * kNodeLine];
  char* out = text;
  *out++ = '\n';
  if (difference.path.size() <= kShortPath) {
    std::memcpy(out, difference.path.data(), difference.path.size());
    out += difference.path.size();
  } else {
    output.write(Stream::Out, text, 1);
    output.write(Stream::Out, difference.path.data(), difference.path.size());
    out = text;
  }
  switch (difference.kind) {
    case ClassicDifferenceKind::LeafAgainstNode:
      out = putText(out, ": Leaf != Node");
      break;
    case ClassicDifferenceKind::ReachedTwice:
      out = putText(out, ": Node reached twice");
      break;
    case ClassicDifferenceKind::Partition:
      *out++ = ':';
      out = putNodeLine(out, difference.node1, difference.reference1);
      out = putNodeLine(out, difference.node2, difference.reference2);
      break;
  }
  output.write(Stream::Out, text, static_cast<size_t>(out - text));
}

void take(void* context, const ClassicDifference& difference) {
  renderDifference(difference, *static_cast<Output*>(context));
}

}  // namespace

void renderClassicDifference(const ClassicDifference& difference, Output& output) {
  renderDifference(difference, output);
}

void renderClassicNode(const Node& node, int32_t index, Output& output) {
  char line[kNodeLine];
  const char* end = putNodeLine(line, node, index);
  output.write(Stream::Out, line, static_cast<size_t>(end - line));
}

void renderClassicNearMiss(const NearMiss& nearMiss, Output& output) {
  // Rare, and %g's shortest form is printf's to get right.
  output.print(Stream::Out, "tx = %g  ty = %g\n", nearMiss.tx, nearMiss.ty);
}

ClassicDifferenceSink classicReportSink(Output& output) { return {&output, &take}; }

int32_t compareSubtrees(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2,
                        int32_t a, int32_t b, Output& output) {
  return walkClassicDifferences(nodes1, nodes2, a, b, classicReportSink(output));
}

}  // namespace varnek
