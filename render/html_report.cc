/*
 * Builds a comparison run's HTML: an index page with summary, bar chart and sortable table, and a
 * page for one level with its picture, differences, findings and stats. The page writers append to
 * the caller's string without clearing it, through small helpers that each add one piece of
 * markup, so the order of calls is the order on the page. Names and report texts reach the markup
 * through appendHtmlChar, by way of appendHtmlText or, where line breaks must survive,
 * appendHtmlLines. The style, the script and the picture are embedded in the page itself.
 * levelTextUpTo and pageFileName stand apart from the writers: one gives a level's text cut to a
 * size with a count of what was left out, the other a page's file name.
 */
#include "render/html_report.h"

#include <algorithm>
#include <cstdio>

#include "compare/level_regions.h"
#include "render/out_buffer.h"
#include "render/regions_report.h"
#include "render/tree_report.h"

namespace varnek::render {
namespace {

using tree::SideStatus;
using tree::Verdict;

// The style both kinds of page share: system fonts only, nothing fetched.
constexpr const char* kStyle =
    "body{font-family:sans-serif;font-size:14px;color:#1a1a1a;background:#ffffff;margin:16px 24px}\n"
    "h1{font-size:22px;margin:0 0 8px}\n"
    "h2{font-size:17px;margin:20px 0 6px}\n"
    "h3{font-size:15px;margin:12px 0 4px}\n"
    "table{border-collapse:collapse}\n"
    "th,td{border:1px solid #b8c0cc;padding:3px 7px;text-align:right;white-space:nowrap}\n"
    "th{background:#dde4ee}\n"
    "td.name{text-align:left}\n"
    "th[aria-sort=ascending]::after{content:\" \\25B2\"}\n"
    "th[aria-sort=descending]::after{content:\" \\25BC\"}\n"
    ".sortable th{cursor:pointer}\n"
    ".same{background:#d8f0d0}\n"
    ".different{background:#fde2c8}\n"
    ".trouble{background:#f4b8b0;font-weight:bold}\n"
    "pre{background:#f4f4f4;border:1px solid #d0d0d0;padding:8px;overflow-x:auto}\n"
    "td pre{margin:0;padding:2px;border:none}\n"
    "#verdict{display:inline-block;padding:2px 8px}\n"
    "img.picture{max-width:100%;height:auto;border:1px solid #d0d0d0}\n"
    "ul.summary{padding-left:20px}\n";

// Sorts the table's rows by a column on a click on its header, a second
// click the other way; rows that tie keep the run's order.  A cell's
// data-v, when it has one, is its value as a number.
constexpr const char* kSortScript =
    "(function () {\n"
    "  var table = document.getElementById('levels');\n"
    "  var body = table.tBodies[0], heads = table.tHead.rows[0].cells, up = [];\n"
    "  function key(row, c) {\n"
    "    var cell = row.cells[c], v = cell.getAttribute('data-v');\n"
    "    return v === null ? cell.textContent : Number(v);\n"
    "  }\n"
    "  function sortBy(c) {\n"
    "    var rising = up[c] = !up[c], rows = Array.prototype.slice.call(body.rows);\n"
    "    rows.sort(function (a, b) {\n"
    "      var x = key(a, c), y = key(b, c);\n"
    "      if (x < y) return rising ? -1 : 1;\n"
    "      if (x > y) return rising ? 1 : -1;\n"
    "      return a.getAttribute('data-row') - b.getAttribute('data-row');\n"
    "    });\n"
    "    for (var i = 0; i < rows.length; ++i) body.appendChild(rows[i]);\n"
    "    for (var k = 0; k < heads.length; ++k) heads[k].removeAttribute('aria-sort');\n"
    "    heads[c].setAttribute('aria-sort', rising ? 'ascending' : 'descending');\n"
    "  }\n"
    "  for (var k = 0; k < heads.length; ++k) heads[k].addEventListener('click', sortBy.bind(null, k));\n"
    "  table.className = 'sortable';\n"
    "})();\n";

// The bar chart: a bar per row, kChartHeight pixels for a share of 1.
constexpr double kChartWidth = 720, kChartHeight = 120, kChartBase = 20;
// Fills of the chart's bars: identical is the lower part of a measured bar and parted the rest
// above it, while a level without known regions gets one full bar in the unmeasured colour.
constexpr const char* kIdentical = "#3a9a48";
constexpr const char* kParted = "#f2b8a0";
constexpr const char* kUnmeasured = "#c8c8c8";

// Works on one character in a single pass, so the ampersand of an entity it has just written is
// never escaped again: a<b gives a&lt;b.
void appendHtmlChar(char c, std::string* out) {
  switch (c) {
    case '&': *out += "&amp;"; break;
    case '<': *out += "&lt;"; break;
    case '>': *out += "&gt;"; break;
    case '"': *out += "&quot;"; break;
    case '\'': *out += "&#39;"; break;
    // Only printable ASCII passes. Control characters, line breaks among them, and each byte of a
    // multibyte UTF-8 character become one question mark apiece. The range test holds whether char
    // is signed or not, since a high byte is then either negative or above 0x7E.
    default: out->push_back(c >= 0x20 && c < 0x7F ? c : '?');
  }
}

// Two decimals for coordinates, sizes and percentages alike: 22.5 gives 22.50.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Standard base64 with padding: three bytes make 24 bits, written as four digits of six bits each,
// the highest first.
void appendBase64(std::string_view bytes, std::string* out) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t k = 0;
  for (; k + 3 <= bytes.size(); k += 3) {
    // The casts to uint8_t keep a byte of 0x80 or more from being sign extended, which would set
    // bits belonging to its neighbours.
    const uint32_t v = static_cast<uint8_t>(bytes[k]) << 16 | static_cast<uint8_t>(bytes[k + 1]) << 8 |
                       static_cast<uint8_t>(bytes[k + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out->push_back(kDigits[(v >> shift) & 63]);
  }
  const size_t left = bytes.size() - k;
  if (left == 0) return;
  // One or two bytes are left. They take the high places of the group as if zeros followed, and
  // padding fills the digits that hold no data. One byte 0x41 gives v = 0x410000, whose top two
  // digits are both 16, so the result is QQ==.
  uint32_t v = static_cast<uint8_t>(bytes[k]) << 16;
  if (left == 2) v |= static_cast<uint8_t>(bytes[k + 1]) << 8;
  out->push_back(kDigits[(v >> 18) & 63]);
  out->push_back(kDigits[(v >> 12) & 63]);
  out->push_back(left == 2 ? kDigits[(v >> 6) & 63] : '=');
  out->push_back('=');
}

// Puts the SVG into the page as a data URI in an img element, so the page needs no second file.
// The alt text is escaped here and should come in raw; cssClass is written as it is and must
// already be fit for an attribute.
void appendImage(std::string_view svg, double width, double height, const std::string& alt, const char* cssClass,
                 std::string* out) {
  *out += "<img class=\"";
  *out += cssClass;
  *out += "\" width=\"" + number(width) + "\" height=\"" + number(height) + "\" alt=\"";
  appendHtmlText(alt, out);
  *out += "\" src=\"data:image/svg+xml;base64,";
  appendBase64(svg, out);
  *out += "\">\n";
}

// Leaves body and html open for the caller to close. The title is escaped here, so callers pass it
// unescaped; escaping it twice would show the entities as text.
void appendPageStart(const std::string& title, std::string* out) {
  *out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  appendHtmlText(title, out);
  *out += "</title>\n<style>\n";
  *out += kStyle;
  *out += "</style>\n</head>\n<body>\n";
}

// The names returned are classes defined in kStyle. Any verdict besides Same and Different is
// coloured as trouble, including one added to the enum later.
const char* verdictClass(Verdict verdict) {
  switch (verdict) {
    case Verdict::Same: return "same";
    case Verdict::Different: return "different";
    default: return "trouble";
  }
}

// A differing level is described by its count, such as 1 difference or 12 differences, and any
// other verdict by its name.
std::string verdictText(const ReportRow& row) {
  if (row.verdict == Verdict::Different) {
    return std::to_string(row.differences) + (row.differences == 1 ? " difference" : " differences");
  }
  return tree::verdictName(row.verdict);
}

std::string againstText(const std::string& first, const std::string& second) {
  return first + " against " + second;
}

// The value is written twice, as the cell's text and as data-v. The sort script compares data-v as
// a number; by text alone 10 would come before 9.
void appendNumberCell(uint64_t value, std::string* out) {
  *out += "<td data-v=\"" + std::to_string(value) + "\">" + std::to_string(value) + "</td>";
}

// A measure of a side: its value when the tree was read, else "-" sorting
// below every value.
void appendSideCell(const ReportSide& side, uint64_t value, std::string* out) {
  // A read tree with a measure of zero still shows 0, which keeps it apart from a tree that was
  // not read.
  if (side.status == SideStatus::Ok) {
    appendNumberCell(value, out);
  } else {
    *out += "<td data-v=\"-1\">-</td>";
  }
}

// The fill is written unescaped, so it must be one of the constants above or a similarly plain
// value.
void appendRect(double x, double y, double width, double height, const char* fill, std::string* out) {
  *out += "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(width) + "\" height=\"" +
          number(height) + "\" fill=\"" + fill + "\"/>";
}

// The bar chart, inline in the page: a bar per level, each a link to the
// level's page with its share in a <title> tooltip.  The HTML parser takes
// <svg> into the SVG namespace itself, so it carries no xmlns and no prolog.
void appendChart(const ReportIndex& index, std::string* out) {
  const size_t count = index.rows.size();
  // Without rows there is no chart at all, and the division by count below is never reached with
  // zero.
  if (count == 0) return;
  const double step = kChartWidth / static_cast<double>(count);
  // A bar takes four fifths of its step, but at least one pixel where the step has that much room,
  // and never more than the step. 32 levels give a step of 22.5 and a bar of 18; 600 give 1.2 and
  // a bar of 1; 1000 give 0.72 and bars of 0.72 that touch.
  const double bar = std::max(step * 0.8, std::min(step, 1.0));
  // The two extra pixels are a margin of one on either side, which is why the first bar starts at
  // x = 1. The bases above and below the bars hold the two captions, making the height 160.
  const double width = kChartWidth + 2, height = kChartHeight + 2 * kChartBase;
  const std::string levels = std::to_string(count) + (count == 1 ? " level" : " levels");
  *out += "<p>\n<svg class=\"chart\" role=\"img\" width=\"" + number(width) + "\" height=\"" + number(height) +
          "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
          "\" aria-label=\"Bar chart of the identical share of the leaves of " + levels + "\">\n";
  *out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  *out += "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#000000\">\n<text x=\"1\" y=\"14\">identical share "
          "of the leaves, by level</text>\n";
  *out += "<text x=\"1\" y=\"" + number(height - 4) + "\">" + levels + "</text>\n</g>\n";
  for (size_t k = 0; k < count; ++k) {
    const ReportRow& row = index.rows[k];
    const double x = 1 + step * static_cast<double>(k);
    const double top = kChartBase, bottom = kChartBase + kChartHeight;
    *out += "<a href=\"";
    appendHtmlText(row.page, out);
    *out += "\"><g><title>";
    // The tooltip falls back on the verdict where no share was measured, so a level that could not
    // be compared still says why its bar is plain.
    std::string label = row.level + ": ";
    label += row.regions.known ? row.regions.shareText + " identical" : verdictText(row);
    appendHtmlText(label, out);
    *out += "</title>";
    if (!row.regions.known) {
      appendRect(x, top, bar, kChartHeight, kUnmeasured, out);
    } else {
      // The clamp keeps both rectangles from getting a negative height. SVG's y grows downwards,
      // so the identical part is measured up from the bottom: a share of 0.25 gives 30 pixels from
      // y = 110 to 140, under a parted rectangle of 90 pixels from y = 20.
      const double identical = std::clamp(row.regions.identicalShare, 0.0, 1.0) * kChartHeight;
      appendRect(x, top, bar, kChartHeight - identical, kParted, out);
      appendRect(x, bottom - identical, bar, identical, kIdentical, out);
    }
    *out += "</g></a>\n";
  }
  *out += "</svg>\n</p>\n";
}

void appendSummary(const ReportIndex& index, std::string* out) {
  const tree::RunSummary& s = index.summary;
  *out += "<ul class=\"summary\" id=\"summary\">\n<li>" + std::to_string(s.levels) +
          (s.levels == 1 ? " level: " : " levels: ") + std::to_string(s.same) + " same, " +
          std::to_string(s.different) + " different, " + std::to_string(s.trouble) + " trouble</li>\n<li>" +
          std::to_string(s.differences) + (s.differences == 1 ? " difference" : " differences") +
          " between the trees</li>\n";
  const tree::RegionTotals& regions = s.regions;
  // With no level measured there are no totals to state, so the item is dropped rather than shown
  // as zeros.
  if (regions.levels != 0) {
    *out += "<li>identical leaves: " + std::to_string(regions.identical) + " pairs of " +
            std::to_string(regions.leaves[0]) + " and " + std::to_string(regions.leaves[1]) + " leaves, " +
            shareText(regions.identicalArea, regions.area[0]) + " of the first side's area over " +
            std::to_string(regions.levels) + (regions.levels == 1 ? " level" : " levels") + "; " +
            std::to_string(regions.otherSegs) + " of the pairs hold other segs</li>\n";
  }
  // The check totals are not in the run's summary; they are added up here from the rows,
  // separately for each side.
  for (int i = 0; i < 2; ++i) {
    uint64_t rules[geometry::kCheckRuleCount] = {};
    uint64_t trees = 0, total = 0;
    for (const ReportRow& row : index.rows) {
      const ReportSide& side = row.sides[i];
      // An unchecked side counts neither as a tree nor towards the findings, so zero findings in a
      // number of trees speaks only of trees that were really checked.
      if (!side.checked) continue;
      ++trees;
      for (size_t r = 0; r < geometry::kCheckRuleCount; ++r) rules[r] += side.ruleCounts[r];
      total += side.checkFindings();
    }
    *out += std::string("<li>check, ") + (i == 0 ? "first" : "second") + " side: ";
    if (trees == 0) {
      *out += "no tree checked</li>\n";
      continue;
    }
    *out += std::to_string(total) + (total == 1 ? " finding" : " findings") + " in " + std::to_string(trees) +
            (trees == 1 ? " tree" : " trees");
    std::string byRule;
    // Rules are listed in the order of the CheckRule enum, which is also the index of ruleCounts,
    // and those without findings are passed over. The bracket is left out altogether when no rule
    // has any.
    for (size_t r = 0; r < geometry::kCheckRuleCount; ++r) {
      if (rules[r] == 0) continue;
      if (!byRule.empty()) byRule += ", ";
      byRule += std::string(geometry::checkRuleName(static_cast<geometry::CheckRule>(r))) + " " +
                std::to_string(rules[r]);
    }
    if (!byRule.empty()) *out += " (" + byRule + ")";
    *out += "</li>\n";
  }
  *out += "</ul>\n";
}

void appendTable(const ReportIndex& index, std::string* out) {
  // A run over listed pairs gets three more columns: the line and the two set names. The header
  // and the rows must test the same flag and keep the same column order, because the script sorts
  // by a cell's position in its row.
  const bool pairs = !index.pairs.empty();
  *out += "<table id=\"levels\">\n<thead>\n<tr>";
  if (pairs) *out += "<th>line</th>";
  *out += "<th>level</th>";
  if (pairs) *out += "<th>set 1</th><th>set 2</th>";
  *out += "<th>verdict</th><th>differences</th><th>identical</th>"
          "<th>nodes 1</th><th>nodes 2</th><th>subsectors 1</th><th>subsectors 2</th>"
          "<th>segs 1</th><th>segs 2</th><th>depth 1</th><th>depth 2</th>"
          "<th>findings 1</th><th>findings 2</th></tr>\n</thead>\n<tbody>\n";
  // data-row holds the row's place in the run, which the script uses to settle ties. The verdict
  // cell's data-v is the enum's value, so that column sorts in the enum's order and not by the
  // verdict's name.
  for (size_t k = 0; k < index.rows.size(); ++k) {
    const ReportRow& row = index.rows[k];
    *out += "<tr data-row=\"" + std::to_string(k) + "\">";
    if (pairs) appendNumberCell(row.pair, out);
    *out += "<td class=\"name\"><a href=\"";
    appendHtmlText(row.page, out);
    *out += "\">";
    appendHtmlText(row.level, out);
    *out += "</a></td>";
    if (pairs) {
      for (const ReportSide& side : row.sides) {
        *out += "<td class=\"name\">";
        appendHtmlText(side.set, out);
        *out += "</td>";
      }
    }
    *out += "<td class=\"name " + std::string(verdictClass(row.verdict)) + "\" data-v=\"" +
            std::to_string(static_cast<int>(row.verdict)) + "\">" + tree::verdictName(row.verdict) + "</td>";
    appendNumberCell(row.differences, out);
    // The share sorts by its percentage, 0.5 as 50.00, while the cell shows the ready-made text.
    // An unknown share gets -1 and so sorts below a true 0.
    if (row.regions.known) {
      *out += "<td data-v=\"" + number(row.regions.identicalShare * 100) + "\">";
      appendHtmlText(row.regions.shareText, out);
      *out += "</td>";
    } else {
      *out += "<td data-v=\"-1\">-</td>";
    }
    // One loop for each measure, not one for each side, because the header sets the two sides'
    // columns of a measure next to each other.
    for (const ReportSide& side : row.sides) appendSideCell(side, side.stats.nodes, out);
    for (const ReportSide& side : row.sides) appendSideCell(side, side.stats.subsectors, out);
    for (const ReportSide& side : row.sides) appendSideCell(side, side.stats.segs, out);
    for (const ReportSide& side : row.sides) appendSideCell(side, side.stats.maxDepth, out);
    for (const ReportSide& side : row.sides) {
      // Findings depend on whether the side was checked, not on its status as the measures above
      // do: a tree that was read but not checked shows a dash here.
      if (side.checked) {
        appendNumberCell(side.checkFindings(), out);
      } else {
        *out += "<td data-v=\"-1\">-</td>";
      }
    }
    *out += "</tr>\n";
  }
  *out += "</tbody>\n</table>\n";
}

// The identical leaves whose segs differ, each with the segs of both.
void appendOtherSegs(const tree::LevelResult& result, std::string* out) {
  const tree::LevelRegions& regions = result.regions;
  *out += "<h2>Leaves whose segs differ</h2>\n";
  if (regions.otherSegs == 0) {
    *out += "<p id=\"other-segs\">None: every pair of identical leaves holds the same segs.</p>\n";
    return;
  }
  *out += "<table id=\"other-segs\">\n<thead>\n<tr><th>subsectors</th><th>segs of ";
  appendHtmlText(result.sides[0].set, out);
  *out += "</th><th>segs of ";
  appendHtmlText(result.sides[1].set, out);
  *out += "</th></tr>\n</thead>\n<tbody>\n";
  std::vector<tree::SegKey> segs;
  std::string text;
  uint64_t listed = 0;
  for (const tree::IdenticalPair& pair : regions.pairs) {
    // Pairs with the same segs are skipped before the limit is tested, so only rows that would be
    // shown count towards it.
    if (pair.sameSegs) continue;
    if (listed == kMostSegPairsListed) break;
    ++listed;
    *out += "<tr><td class=\"name\">" + std::to_string(pair.leaf1) + " and " + std::to_string(pair.leaf2) + "</td>";
    for (int i = 0; i < 2; ++i) {
      // leaf1 is a subsector of the first tree and leaf2 of the second, so the leaf and the tree
      // must be chosen by the same i.
      tree::segKeysOf(result.sides[i].tree, i == 0 ? pair.leaf1 : pair.leaf2, regions.minisegs, &segs);
      text.clear();
      for (const tree::SegKey& seg : segs) {
        appendSeg(seg, &text);
        text += '\n';
      }
      if (segs.empty()) text = "no segs\n";
      text.pop_back();
      *out += "<td class=\"name\"><pre>";
      appendHtmlLines(text, out);
      *out += "</pre></td>";
    }
    *out += "</tr>\n";
  }
  *out += "</tbody>\n</table>\n";
  // The loop stops at the limit and cannot know how many pairs followed, so the remainder comes
  // from the regions' own count: with 120 differing pairs and 100 listed, 20 are reported as left
  // out.
  if (regions.otherSegs > listed) {
    *out += "<p>" + std::to_string(regions.otherSegs - listed) +
            " more pairs are left out here; varnek-tree diff --regions --format=json lists them all.</p>\n";
  }
}

}  // namespace

// The sum over all rules. A zero does not tell whether a check was run, so the callers above look
// at checked first.
uint64_t ReportSide::checkFindings() const {
  uint64_t total = 0;
  for (uint64_t count : ruleCounts) total += count;
  return total;
}

// Fit for element text and for quoted attribute values, since both kinds of quote are escaped. A
// line break comes out as a question mark; text of several lines needs appendHtmlLines.
void appendHtmlText(std::string_view text, std::string* out) {
  for (char c : text) appendHtmlChar(c, out);
}

// For the contents of pre elements, where a line break is layout. Only the line feed is spared: a
// tab or carriage return still becomes a question mark.
void appendHtmlLines(std::string_view text, std::string* out) {
  for (char c : text) {
    if (c == '\n') {
      out->push_back(c);
    } else {
      appendHtmlChar(c, out);
    }
  }
}

namespace {

// An OutBuffer's flush for levelTextUpTo: whole pieces while they fit, and
// after the first that does not, only the count of the lines (three for
// each difference).
struct CutText {
  // Owned by the caller of levelTextUpTo and appended to in place; most is the limit on its whole
  // size in bytes.
  std::string* text;
  size_t most;
  uint64_t lines = 0;
  // Stays set once a piece has been refused. Otherwise a later, smaller piece could still fit, and
  // the text would have a gap in the middle instead of being cut at its end.
  bool full = false;
};

void keepWhileItFits(void* context, const char* data, size_t size) {
  auto* cut = static_cast<CutText*>(context);
  // A piece that brings the text to exactly the limit is still kept. Pieces are never split, so
  // the text ends with a whole difference.
  if (!cut->full && cut->text->size() + size <= cut->most) {
    cut->text->append(data, size);
    return;
  }
  // The refused piece is counted in full, as none of it was kept.
  cut->full = true;
  cut->lines += static_cast<uint64_t>(std::count(data, data + size, '\n'));
}

}  // namespace

void levelTextUpTo(const tree::LevelResult& result, size_t most, std::string* text, uint64_t* leftOut) {
  text->clear();
  // Lives on this stack frame and is reached through out.context, so every flush has to happen
  // before the function returns.
  CutText cut{text, most};
  OutBuffer out;
  out.flush = keepWhileItFits;
  out.context = &cut;
  // writeLevelText offers its text after each difference: each piece one
  // difference, the first with the level's line too.
  out.threshold = 1;
  writeLevelText(result, TextStyle{}, &out);
  // Hands over whatever is still buffered, which must come before the count is read. The division
  // by three then drops the level's own line if the very first piece was refused: three
  // differences make 4 + 3 + 3 = 10 lines, and 10 / 3 gives 3.
  flushAll(&out);
  *leftOut = cut.lines / 3;
}

// Position 7 and level MAP01 give 007-MAP01.html. The number is padded to at least three digits,
// so names sort in the run's order up to 999, and it keeps pages apart when two level names become
// alike after the replacement below.
std::string pageFileName(size_t position, std::string_view level) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%03zu-", position);
  std::string name = prefix;
  for (char c : level) {
    // Everything but ASCII letters, digits, hyphen and underscore is replaced, so a slash or a dot
    // in a level's name cannot change the folder or the extension. The ranges are spelled out,
    // which makes the result independent of the locale.
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
    name.push_back(kept ? c : '_');
  }
  return name + ".html";
}

void writeIndexHtml(const ReportIndex& index, std::string* out) {
  // The title stays raw here because it is used twice, in the head and in the heading, and is
  // escaped at each place.
  std::string title = index.pairs.empty() ? againstText(index.sets[0], index.sets[1]) : "pairs of " + index.pairs;
  appendPageStart("varnek-tree report: " + title, out);
  *out += "<h1>";
  appendHtmlText(title, out);
  *out += "</h1>\n";
  appendSummary(index, out);
  appendChart(index, out);
  // The table has to precede the script, which looks up the element with the id levels as soon as
  // it runs.
  appendTable(index, out);
  *out += "<script>\n";
  *out += kSortScript;
  *out += "</script>\n</body>\n</html>\n";
}

// The texts and the picture come ready-made in the page; this only lays them out. page.row must be
// set, whereas page.result may be null, which leaves out the section on differing segs.
void writeLevelHtml(const LevelPage& page, std::string* out) {
  const ReportRow& row = *page.row;
  const std::string against = againstText(row.sides[0].set, row.sides[1].set);
  appendPageStart(row.level + ": " + against, out);
  *out += "<p><a href=\"index.html\">all levels</a></p>\n<h1>";
  appendHtmlText(row.level, out);
  *out += ": ";
  appendHtmlText(against, out);
  *out += "</h1>\n<p id=\"verdict\" class=\"" + std::string(verdictClass(row.verdict)) + "\">";
  appendHtmlText(verdictText(row), out);
  *out += "</p>\n";
  if (row.regions.known) {
    *out += "<p id=\"leaves\">identical leaves: " + std::to_string(row.regions.identical) + " pairs, ";
    appendHtmlText(row.regions.shareText, out);
    *out += " of the first tree's area; " + std::to_string(row.regions.otherSegs) +
            (row.regions.otherSegs == 1 ? " holds" : " hold") + " other segs</p>\n";
  }

  *out += "<h2>Picture</h2>\n";
  // An empty picture stands for a tree that was not read; the section keeps its heading and says
  // so.
  if (page.picture.empty()) {
    *out += "<p>No picture: a tree was not read.</p>\n";
  } else {
    appendImage(page.picture, page.pictureWidth, page.pictureHeight, "The partitions of " + row.level + ", " + against, "picture", out);
  }

  *out += "<h2>Differences</h2>\n<pre id=\"differences\">";
  appendHtmlLines(page.differences, out);
  *out += "</pre>\n";
  if (page.differencesLeftOut != 0) {
    *out += "<p>" + std::to_string(page.differencesLeftOut) +
            " more differences are left out here; varnek-tree diff lists them all.</p>\n";
  }

  // Both conditions are needed: the section reads the regions' pairs and both trees from the
  // result, and these mean something only when the regions are known.
  if (page.result != nullptr && row.regions.known) appendOtherSegs(*page.result, out);

  *out += "<h2>Findings</h2>\n";
  // A side with no check text gets no heading either. The ids check-1 and check-2 follow the side,
  // so the second keeps its number when the first is absent.
  for (int i = 0; i < 2; ++i) {
    if (page.check[i].empty()) continue;
    *out += "<h3>";
    appendHtmlText(row.sides[i].set, out);
    *out += "</h3>\n<pre id=\"check-" + std::to_string(i + 1) + "\">";
    appendHtmlLines(page.check[i], out);
    *out += "</pre>\n";
  }
  // These are the reader's findings, apart from the check texts above, and their absence is stated
  // outright. The id findings is on the element in either case.
  if (page.findings.empty()) {
    *out += "<p id=\"findings\">The reader found nothing.</p>\n";
  } else {
    *out += "<ul id=\"findings\">\n";
    for (const std::string& finding : page.findings) {
      *out += "<li>";
      appendHtmlText(finding, out);
      *out += "</li>\n";
    }
    *out += "</ul>\n";
  }
  *out += "<h2>Stats</h2>\n<pre id=\"stats\">";
  // Written as preformatted lines, so columns lined up with spaces stay lined up.
  appendHtmlLines(page.stats, out);
  *out += "</pre>\n</body>\n</html>\n";
}

}  // namespace varnek::render
