// The HTML report of `varnek-tree report`: an index of the whole run and a
// page per level, each file standing alone (its style, script and pictures
// inside it, nothing fetched), to be opened straight from disk.
//
// index.html holds
//   - the run's sets and a summary: levels same, different and in trouble,
//     the differences, the share of the first side's area in leaves
//     identical in both, and the findings of `check` on each side by rule;
//   - a bar chart of the levels' identical shares, as SVG inline in the
//     page: each bar a link to its level's page, with its level and share
//     (or verdict, when its leaves were not compared) in a <title>;
//   - a table with one row per level (and pair): the verdict, the
//     differences, the nodes, subsectors, segs and greatest depth of both
//     sides, and the findings of `check` on each.  Every cell that sorts as a number
//     carries it in data-v; a few lines of script sort the rows by a column
//     when its header is clicked (again: the other way round), and the
//     table reads the same without script.
// A level's page holds the picture of `draw` (render/svg_picture.h), the
// differences as `diff` writes them, the identical leaves whose segs
// differ with both seg lists, the findings of `check` as it writes
// them and the reader's, and the stats of both sides as `stats` writes
// them.
//
// Everything that comes from a WAD or the command line (level, set and file
// names, messages) is written as text: '&', '<', '>', '"' and '\'' as
// character references, and bytes that are not printable ASCII as '?', as
// the SVG picture writes them; the chart's text the same way.  A level's
// picture is draw's whole SVG document in a data: URL, XML inside base64,
// where no byte of a name can end the attribute.  The files hold no time, path
// or other fact of the run beyond its input, so a run gives the same bytes
// every time.
#ifndef VARNEK_RENDER_HTML_REPORT_H
#define VARNEK_RENDER_HTML_REPORT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compare/level_result.h"
#include "geometry/check.h"
#include "tree/tree_stats.h"

namespace varnek::render {

/// One side of a level's row.
struct ReportSide {
  std::string set;  // the set's display name
  tree::SideStatus status = tree::SideStatus::Missing;
  tree::TreeStats stats;  // meaningful when status is Ok
  uint64_t readerFindings = 0;  // the reader's findings (warnings for a sound tree)
  // What `check` found in the tree (geometry/check.h), when it was checked.
  bool checked = false;
  uint64_t ruleCounts[geometry::kCheckRuleCount] = {};
  uint64_t checkFindings() const;
};

/// What the comparison of the leaves found (compare/level_regions.h), for
/// a level whose leaves were compared.
struct RowRegions {
  bool known = false;
  double identicalShare = 0;  // of tree 1's area, 0 to 1
  std::string shareText;      // the same as the text report writes it, "41.27%"
  uint64_t identical = 0;     // pairs of identical leaves
  uint64_t otherSegs = 0;     // of them, pairs that hold other segs
};

/// One row of the index: one level of one pair.
struct ReportRow {
  uint64_t pair = 0;  // the --pairs file's line; 0 outside a run of pairs
  std::string level;  // upper case
  std::string page;   // its page's file name in the report's folder
  tree::Verdict verdict = tree::Verdict::Missing;
  uint64_t differences = 0;
  ReportSide sides[2];
  RowRegions regions;
};

/// The whole run, for index.html.
struct ReportIndex {
  std::string sets[2];  // the command line's sets; empty in a run of --pairs
  std::string pairs;    // the --pairs file as given, or ""
  std::vector<ReportRow> rows;  // in the order of the run
  tree::RunSummary summary;
};

/// The content of one level's page, rendered already where another
/// renderer owns the form.
struct LevelPage {
  const ReportRow* row = nullptr;
  // The level's comparison, for the leaves whose segs differ (listed when
  // its leaves were compared).
  const tree::LevelResult* result = nullptr;
  std::string picture;      // the SVG document of `draw`, or "" when there is none
  double pictureWidth = 0, pictureHeight = 0;  // its size in pixels
  std::string differences;  // the text of `diff` for the level (render/tree_report.h)
  std::string stats;        // the text of `stats` for the level (render/stats_report.h)
  std::vector<std::string> findings;  // the reader's, one line each, "set: message"
  std::string check[2];  // the text of `check` for each side's tree (render/check_report.h), or ""
  uint64_t differencesLeftOut = 0;  // differences past those in `differences`
};

/// The most pairs of identical leaves with other segs a page lists.
inline constexpr size_t kMostSegPairsListed = 1000;

/// The page's file name for the level at `position` (from 1) of the run:
/// "001-MAP01.html", the name's letters, digits, '-' and '_' kept and the
/// rest written '_', the number telling apart names that would read alike.
std::string pageFileName(size_t position, std::string_view level);

/// The text of writeLevelText (render/tree_report.h) for `result` into
/// `text` (replaced), cut after the last whole difference within `most`
/// bytes; the differences cut off are counted in `leftOut`.
void levelTextUpTo(const tree::LevelResult& result, size_t most, std::string* text, uint64_t* leftOut);

void writeIndexHtml(const ReportIndex& index, std::string* out);
void writeLevelHtml(const LevelPage& page, std::string* out);

/// Appends `text` escaped as HTML or XML character data or attribute value.
void appendHtmlText(std::string_view text, std::string* out);
/// The same for the text of a <pre> block: its line ends kept.
void appendHtmlLines(std::string_view text, std::string* out);

}  // namespace varnek::render

#endif
