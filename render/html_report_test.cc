/*
 * Checks the HTML report's writers by filling their input structs in memory and searching the
 * strings they return. Small cases pin the escaping and the page names, then whole index and level
 * pages are built from hand-made rows, and last a generated pair of trees is run through the
 * cutting of the differences' text. Expected markup is compared byte for byte, so a changed
 * attribute order or number of decimals fails here too. No test reads or writes a file.
 */
#include "render/html_report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "render/out_buffer.h"
#include "render/tree_report.h"

namespace varnek::render {
namespace {

// Escaping works on bytes, not characters: the two bytes of a UTF-8 "é" (c3 a9) give two question
// marks, and in an attribute or title even a line end becomes one.
TEST(HtmlReport, TextIsEscapedAndControlBytesShowAsQuestionMarks) {
  struct Case {
    std::string text;
    const char* html;
  } cases[] = {
      {"MAP01", "MAP01"},
      {"<script>", "&lt;script&gt;"},
      {"a\"b&c'd", "a&quot;b&amp;c&#39;d"},
      {std::string("e\x1b[2J\x7f\xc3\xa9\n", 9), "e?[2J????"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendHtmlText(c.text, &out);
    EXPECT_EQ(out, c.html) << c.text;
  }
  // Here '\n' survives because a <pre> block needs its lines, but the '\r' before it is still
  // replaced.
  std::string lines;
  appendHtmlLines("a<\nb\r\n", &lines);
  EXPECT_EQ(lines, "a&lt;\nb?\n");
}

// The number is padded to three digits but not cut to them, so level 1234 keeps all four. Each
// replaced byte gives its own '_', so dots and slashes cannot lead out of the report's folder.
TEST(HtmlReport, PageNamesAreNumberedAndKeepOnlySafeCharacters) {
  EXPECT_EQ(pageFileName(1, "MAP01"), "001-MAP01.html");
  EXPECT_EQ(pageFileName(1234, "E1M1"), "1234-E1M1.html");
  EXPECT_EQ(pageFileName(7, "../<B>X\\"), "007-____B_X_.html");
  EXPECT_EQ(pageFileName(8, "A-B_c"), "008-A-B_c.html");
}

// A row whose level and set names hold the characters that HTML gives a meaning. Its regions stay
// unknown, so the chart shows the count of differences instead of a share.
ReportRow hostileRow() {
  ReportRow row;
  row.level = "<B>\"'&";
  row.page = pageFileName(1, row.level);
  row.verdict = tree::Verdict::Different;
  row.differences = 3;
  row.sides[0].set = "<i>a.wad";
  row.sides[1].set = "b\".wad";
  row.sides[0].status = row.sides[1].status = tree::SideStatus::Ok;
  return row;
}

// No byte of a name reaches the markup unescaped: the only '<' of the
// pages are their own tags, the only quotes their own attributes.
TEST(HtmlReport, NamesNeverBecomeMarkup) {
  ReportIndex index;
  index.sets[0] = "<i>a.wad";
  index.sets[1] = "b\".wad";
  index.rows.push_back(hostileRow());
  std::string html;
  writeIndexHtml(index, &html);
  // These searches work only while the index uses no <i> or <B> tag of its own; the same goes for
  // <b> in the level page below.
  EXPECT_EQ(html.find("<i>"), std::string::npos);
  EXPECT_EQ(html.find("<B>"), std::string::npos);
  EXPECT_NE(html.find("<h1>&lt;i&gt;a.wad against b&quot;.wad</h1>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"001-_B____.html\">&lt;B&gt;&quot;&#39;&amp;</a>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"001-_B____.html\"><g><title>&lt;B&gt;&quot;&#39;&amp;: 3 differences</title>"),
            std::string::npos);

  LevelPage page;
  // The page keeps only a pointer to the row, so the row must outlive the call of writeLevelHtml.
  const ReportRow row = hostileRow();
  page.row = &row;
  page.differences = "</pre><script>";
  page.findings.push_back("b\".wad: <b>odd</b>");
  std::string level;
  writeLevelHtml(page, &level);
  // Only the level page can be searched for this, as the index carries its own sorting script.
  EXPECT_EQ(level.find("<script"), std::string::npos);
  EXPECT_EQ(level.find("<b>"), std::string::npos);
  EXPECT_NE(level.find("<pre id=\"differences\">&lt;/pre&gt;&lt;script&gt;</pre>"), std::string::npos);
  EXPECT_NE(level.find("<li>b&quot;.wad: &lt;b&gt;odd&lt;/b&gt;</li>"), std::string::npos);
}

TEST(HtmlReport, PicturesAreBase64DataUrls) {
  const ReportRow row = hostileRow();
  // The pictures are 6, 7 and 8 bytes long, one for each remainder by three, so the encoding ends
  // with no padding, with "==" and with "=".
  for (const auto& [svg, encoded] : {std::pair<std::string, std::string>{"<svg/>", "PHN2Zy8+"},
                                     {"<svg />", "PHN2ZyAvPg=="},
                                     {"<svg  />", "PHN2ZyAgLz4="}}) {
    LevelPage page;
    page.row = &row;
    page.picture = svg;
    page.pictureWidth = 320;
    page.pictureHeight = 200;
    std::string html;
    writeLevelHtml(page, &html);
    EXPECT_NE(html.find("width=\"320.00\" height=\"200.00\""), std::string::npos);
    EXPECT_NE(html.find("src=\"data:image/svg+xml;base64," + encoded + "\">"), std::string::npos) << svg;
  }
}

// The chart is inline SVG: a bar per level, linked to its page, its share
// in the tooltip and in the bar's heights (120 pixels for the whole level);
// a level whose leaves were not compared is one grey bar.
TEST(HtmlReport, TheChartsBarsLinkToTheirPagesAndShowTheirShare) {
  ReportIndex index;
  for (const char* level : {"MAP01", "MAP02"}) {
    ReportRow row;
    row.level = level;
    row.page = pageFileName(index.rows.size() + 1, level);
    row.verdict = tree::Verdict::Different;
    row.differences = 1;
    index.rows.push_back(row);
  }
  index.rows[0].regions.known = true;
  index.rows[0].regions.identicalShare = 0.25;
  index.rows[0].regions.shareText = "25.00%";
  std::string html;
  writeIndexHtml(index, &html);
  const size_t start = html.find("<svg class=\"chart\""), end = html.find("</svg>\n");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string chart = html.substr(start, end - start);
  EXPECT_EQ(html.find("<?xml"), std::string::npos);
  EXPECT_EQ(html.find("data:image"), std::string::npos);
  EXPECT_NE(chart.find(" width=\"722.00\" height=\"160.00\" viewBox=\"0 0 722.00 160.00\""), std::string::npos);
  // A share of 0.25 gives 0.25 * 120 = 30 pixels at the bottom, from y 110 to 140, with the other
  // 90 above it from y 20. The next bar starts 360 pixels to the right.
  EXPECT_NE(chart.find("<a href=\"001-MAP01.html\"><g><title>MAP01: 25.00% identical</title>"
                       "<rect x=\"1.00\" y=\"20.00\" width=\"288.00\" height=\"90.00\" fill=\"#f2b8a0\"/>"
                       "<rect x=\"1.00\" y=\"110.00\" width=\"288.00\" height=\"30.00\" fill=\"#3a9a48\"/>"
                       "</g></a>\n"),
            std::string::npos)
      << chart;
  EXPECT_NE(chart.find("<a href=\"002-MAP02.html\"><g><title>MAP02: 1 difference</title>"
                       "<rect x=\"361.00\" y=\"20.00\" width=\"288.00\" height=\"120.00\" fill=\"#c8c8c8\"/>"
                       "</g></a>\n"),
            std::string::npos)
      << chart;
  EXPECT_EQ(std::count(chart.begin(), chart.end(), '\n'), 8) << chart;  // two bars, nothing more
}

// Two complete trees `depth` levels deep whose deepest nodes all differ:
// 2^(depth-1) differences.
tree::LevelResult manyDifferences(int depth) {
  tree::LevelResult result;
  result.level = "MAP01";
  for (int i = 0; i < 2; ++i) {
    tree::SideResult& side = result.sides[i];
    side.status = tree::SideStatus::Ok;
    uint32_t leaves = 0;
    // Nodes are numbered as in a heap, the root 1 and the children of n being 2n and 2n + 1, so
    // each x is distinct within a tree. Children are stored before their parent, which puts the
    // root last.
    auto grow = [&](auto& self, uint32_t heap, int row) -> tree::Child {
      if (row > depth) return {leaves++, true};
      tree::TreeNode node;
      node.child[0] = self(self, 2 * heap, row + 1);
      node.child[1] = self(self, 2 * heap + 1, row + 1);
      node.x = tree::fixedFromInt(static_cast<int32_t>(heap));
      node.dy = tree::fixedFromInt(1);
      // Only the second tree's deepest row is shifted, by one raw fixed-point unit, so the rows
      // above still match and the comparison gets down to it.
      if (i == 1 && row == depth) node.x += 1;
      side.tree.nodes.push_back(node);
      return {static_cast<uint32_t>(side.tree.nodes.size() - 1), false};
    };
    grow(grow, 1, 1);
  }
  // Both sides must be complete before this call, which fills in the differences the caller reads.
  tree::decideLevel(&result);
  return result;
}

TEST(HtmlReport, TheDifferencesAreCutAfterAWholeOneAndTheRestCounted) {
  const tree::LevelResult result = manyDifferences(8);
  ASSERT_EQ(result.diff.differences.size(), 128u);
  OutBuffer whole;
  writeLevelText(result, TextStyle{}, &whole);
  std::string text;
  // Starts at a wrong value to show that the call sets the count even when nothing is cut.
  uint64_t leftOut = 99;
  levelTextUpTo(result, whole.text.size(), &text, &leftOut);
  EXPECT_EQ(text, whole.text);
  EXPECT_EQ(leftOut, 0u);
  for (size_t most : {size_t{0}, size_t{100}, whole.text.size() / 2, whole.text.size() - 1}) {
    levelTextUpTo(result, most, &text, &leftOut);
    EXPECT_LE(text.size(), most);
    EXPECT_EQ(whole.text.compare(0, text.size(), text), 0) << most;
    // What is kept is the level's line and whole differences, three lines each.
    const auto lines = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(lines == 0 ? 0 : (lines - 1) % 3, 0u) << most;
    // The first line is the level's own, so 121 lines mean 120 / 3 = 40 differences kept and 88
    // counted as left out. Empty text is handled apart because lines - 1 would wrap round in
    // unsigned arithmetic.
    EXPECT_EQ((lines == 0 ? 0 : (lines - 1) / 3) + leftOut, 128u) << most;
  }
}

}  // namespace
}  // namespace varnek::render
