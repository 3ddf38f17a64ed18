/*
 * Compares the report's text with exact expectations, stream by stream: whole records by kind and
 * path length, records handed through the sink, near misses and node lines. Literal strings pin
 * the layout, while the sweeps over many values take snprintf's result for the same format as the
 * measure. Each case renders into a fresh capture, which is synced before its text is read.
 */
#include "render/classic_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/capture.h"
#include "testing/wad_builder.h"

namespace varnek {
namespace {

using testing::CapturedOutput;
using testing::leaf;
using testing::makeNode;

ClassicDifference record(ClassicDifferenceKind kind, std::string_view path) {
  ClassicDifference difference;
  difference.kind = kind;
  // The path is a view, not a copy, so the characters behind it must outlive the record; the tests
  // pass literals or strings that live to the end of the test.
  difference.path = path;
  return difference;
}

// Every kind of record, with an empty path (the roots) and a long one; a
// near miss is written before its pair's header, and only a Partition's.
TEST(RenderClassicDifference, EachKindAsTheReportShowsIt) {
  const std::string deep = std::string(40000, 'R') + "L";
  ClassicDifference partition = record(ClassicDifferenceKind::Partition, "RL");
  partition.reference1 = 3;
  partition.reference2 = 41;
  partition.node1 = makeNode(128, 64, 1, 0, leaf(2), leaf(3));
  // The children are given right before left: leaf(2) comes out as "R: S     2", and the plain 7,
  // which lacks the subsector bit, as "L: N     7".
  partition.node2 = makeNode(128, 96, 1, 0, leaf(2), 7);
  ClassicDifference nearMiss = partition;
  nearMiss.nearMiss = {true, 0.625, 0.624};
  // Paths around the length up to which a record is put together before
  // it is written.
  const std::string edge(256, 'L'), beyond(257, 'R');
  // At 257 letters the path is written on its own and the text buffer starts over, so this checks
  // that the near miss, the path and both node lines still come out in order.
  ClassicDifference deepPartition = nearMiss;
  deepPartition.path = beyond;
  ClassicDifference stray = record(ClassicDifferenceKind::LeafAgainstNode, "L");
  // A near miss marked as found on a record that is not a Partition must leave no "tx" line.
  stray.nearMiss = {true, 0.5, 0.25};
  // The deep Partition case reuses this text through substr(3), which drops the line break and
  // "RL" and keeps everything from the colon on.
  const std::string partitionText =
      "\nRL:"
      "\n    3 - (  128,   64) (    1,    0) L: S     3 R: S     2"
      "\n   41 - (  128,   96) (    1,    0) L: N     7 R: S     2";
  struct Case {
    ClassicDifference difference;
    std::string written;
  };
  const Case cases[] = {
      {record(ClassicDifferenceKind::LeafAgainstNode, ""), "\n: Leaf != Node"},
      {record(ClassicDifferenceKind::LeafAgainstNode, deep), "\n" + deep + ": Leaf != Node"},
      {record(ClassicDifferenceKind::ReachedTwice, "LL"), "\nLL: Node reached twice"},
      {record(ClassicDifferenceKind::ReachedTwice, deep), "\n" + deep + ": Node reached twice"},
      {partition, partitionText},
      {nearMiss, "tx = 0.625  ty = 0.624\n" + partitionText},
      {stray, "\nL: Leaf != Node"},
      {record(ClassicDifferenceKind::ReachedTwice, edge), "\n" + edge + ": Node reached twice"},
      {record(ClassicDifferenceKind::LeafAgainstNode, beyond), "\n" + beyond + ": Leaf != Node"},
      {deepPartition, "tx = 0.625  ty = 0.624\n\n" + beyond + partitionText.substr(3)},
  };
  for (const Case& c : cases) {
    CapturedOutput captured;
    renderClassicDifference(c.difference, captured.output);
    EXPECT_EQ(captured.sync().out, c.written) << c.written.substr(0, 40);
    EXPECT_EQ(captured.err, "");
    EXPECT_EQ(captured.console, "");
  }
}

// The sink renders what it is handed, record after record, in order.
TEST(ClassicReportSink, RendersEachRecordInTurn) {
  CapturedOutput captured;
  const ClassicDifferenceSink sink = classicReportSink(captured.output);
  // The sink is a plain function pointer with a context, so the context has to be passed back by
  // hand.
  sink.take(sink.context, record(ClassicDifferenceKind::ReachedTwice, "R"));
  sink.take(sink.context, record(ClassicDifferenceKind::LeafAgainstNode, "RL"));
  EXPECT_EQ(captured.sync().out, "\nR: Node reached twice\nRL: Leaf != Node");
}

// %g as printf writes it, for values the tolerance lets through.
TEST(RenderClassicNearMiss, PrintfsShortestForm) {
  // The values reach %g's special forms: 123456789.5 becomes 1.23457e+08, 2.0 / 3 is cut to
  // 0.666667, and -0.0 keeps its sign as "-0".
  const double values[] = {0.001, 0, -1, -3.0517578125e-05, 2.0 / 3, 123456789.5, -0.0};
  for (double tx : values) {
    for (double ty : values) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "tx = %g  ty = %g\n", tx, ty);
      CapturedOutput captured;
      renderClassicNearMiss({true, tx, ty}, captured.output);
      EXPECT_EQ(captured.sync().out, expected);
    }
  }
}

TEST(RenderClassicNode, ShowsLeftThenRight) {
  CapturedOutput captured;
  renderClassicNode(makeNode(-1234, 5, 3, -2, leaf(7), 12), 40000, captured.output);
  EXPECT_EQ(captured.sync().out, "\n40000 - (-1234,    5) (    3,   -2) L: N    12 R: S     7");
}

// The node line is formatted by hand: the same text as its printf format,
// for values that fill, overflow and undershoot the five columns.
TEST(RenderClassicNode, SameTextAsItsPrintfFormat) {
  // The last value is the least int32_t, spelled as a difference because 2147483648 does not fit
  // an int. Its magnitude does not fit one either, so putNumber has to take it unsigned.
  const int32_t values[] = {0, 7, -7, 9999, 99999, -9999, 100000, -32768, 32767, 2147483647,
                            -2147483647 - 1};
  const uint16_t children[] = {0, 1, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 12345};
  int round = 0;
  for (int32_t index : values) {
    for (int32_t coordinate : values) {
      // Coordinates are 16 bits wide, so larger values wrap: 99999 becomes -31073.
      const int16_t small = static_cast<int16_t>(coordinate);
      // The two indices run like the digits of a base 7 number, so the first 49 of the 121 rounds
      // pair every right child with every left one.
      const uint16_t right = children[round % 7];
      const uint16_t left = children[(round / 7) % 7];
      const Node node = makeNode(small, static_cast<int16_t>(-small), static_cast<int16_t>(small / 3),
                                 static_cast<int16_t>(round), right, left);
      char expected[128];
      std::snprintf(expected, sizeof expected, "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d",
                    index, int{node.x}, int{node.y}, int{node.dx}, int{node.dy},
                    (left & 0x8000) ? 'S' : 'N', left & 0x7FFF, (right & 0x8000) ? 'S' : 'N',
                    right & 0x7FFF);
      CapturedOutput captured;
      renderClassicNode(node, index, captured.output);
      EXPECT_EQ(captured.sync().out, expected) << index << " " << coordinate;
      ++round;
    }
  }
}

}  // namespace
}  // namespace varnek
