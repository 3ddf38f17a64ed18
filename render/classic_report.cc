#include "render/classic_report.h"

#include <cstddef>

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

char* putText(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

// "\n%*.*s" with the depth as width and precision: a line break and the
// path's letters, which are never NUL.
void writePath(std::string_view path, Output& output) {
  output.write(Stream::Out, "\n", 1);
  output.write(Stream::Out, path.data(), path.size());
}

void take(void* context, const ClassicDifference& difference) {
  renderClassicDifference(difference, *static_cast<Output*>(context));
}

}  // namespace

void renderClassicNode(const Node& node, int32_t index, Output& output) {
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

void renderClassicNearMiss(const NearMiss& nearMiss, Output& output) {
  // Rare, and %g's shortest form is printf's to get right.
  output.print(Stream::Out, "tx = %g  ty = %g\n", nearMiss.tx, nearMiss.ty);
}

void renderClassicDifference(const ClassicDifference& difference, Output& output) {
  switch (difference.kind) {
    case ClassicDifferenceKind::LeafAgainstNode:
      writePath(difference.path, output);
      output.write(Stream::Out, ": Leaf != Node", 14);
      return;
    case ClassicDifferenceKind::ReachedTwice:
      writePath(difference.path, output);
      output.write(Stream::Out, ": Node reached twice", 20);
      return;
    case ClassicDifferenceKind::Partition:
      if (difference.nearMiss.found) renderClassicNearMiss(difference.nearMiss, output);
      writePath(difference.path, output);
      output.write(Stream::Out, ":", 1);
      renderClassicNode(difference.node1, difference.reference1, output);
      renderClassicNode(difference.node2, difference.reference2, output);
      return;
  }
}

ClassicDifferenceSink classicReportSink(Output& output) { return {&output, &take}; }

}  // namespace varnek
