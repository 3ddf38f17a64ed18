/*
 * Turns the measures of one level, for one or two sets, into a text table, a JSON line or CSV
 * rows. The kMeasures table drives all three formats and the CSV header, so a new entry there adds
 * a row, a key and a column in the same place everywhere. A measure's kind picks its rounding and
 * notation. Each level is appended whole before mayFlush is called. For CSV the header has to be
 * written first, and its `pairs` argument must agree with whether the levels carry a nonzero
 * `pair`.
 */
#include "render/stats_report.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "render/tree_report.h"

namespace varnek::render {
namespace {

using Json = nlohmann::ordered_json;

// One measure: its text label, its JSON and CSV key, and how it is read
// and shown.
enum class Kind : uint8_t { Count, Depth, Share, Amount };
// `value` is a plain function pointer, so the lambdas that fill it cannot capture anything.
struct Measure {
  const char* label;
  const char* key;
  Kind kind;
  double (*value)(const tree::TreeStats&);
};

// The field name serves both as the member to read and, through #field, as the JSON and CSV key.
// Renaming a member of TreeStats therefore renames a key in the reports.
#define VARNEK_MEASURE(label, field, kind) \
  Measure { label, #field, kind, [](const tree::TreeStats& s) { return static_cast<double>(s.field); } }
const Measure kMeasures[] = {
    VARNEK_MEASURE("nodes", nodes, Kind::Count),
    VARNEK_MEASURE("subsectors", subsectors, Kind::Count),
    VARNEK_MEASURE("segs", segs, Kind::Count),
    VARNEK_MEASURE("minisegs", minisegs, Kind::Count),
    VARNEK_MEASURE("added vertices", addedVertices, Kind::Count),
    VARNEK_MEASURE("split segs", splitSegs, Kind::Count),
    VARNEK_MEASURE("max depth", maxDepth, Kind::Count),
    VARNEK_MEASURE("mean depth", meanDepth, Kind::Depth),
    VARNEK_MEASURE("ideal depth", idealDepth, Kind::Depth),
    VARNEK_MEASURE("unbalanced", unbalanced, Kind::Share),
    VARNEK_MEASURE("lump bytes", lumpBytes, Kind::Count),
    VARNEK_MEASURE("segs off linedef", segsOffLineDef, Kind::Count),
    VARNEK_MEASURE("largest off linedef", largestOffLineDef, Kind::Amount),
    VARNEK_MEASURE("leaves out of box", leavesOutOfBox, Kind::Count),
    VARNEK_MEASURE("largest out of box", largestOutOfBox, Kind::Amount),
};
#undef VARNEK_MEASURE

// Counts are below 2^53, so a double carries them exactly.
Json jsonValue(const Measure& measure, double value) {
  // Cast to an integer so that JSON shows 616 and not 616.0.
  if (measure.kind == Kind::Count) return Json(static_cast<int64_t>(value));
  // 0.123456789 becomes 1234567.89, then 1234568, then 0.1234568.
  if (measure.kind == Kind::Amount) return Json(std::round(value * 1e7) / 1e7);
  return Json(std::round(value * 1000) / 1000);
}

// `format` must take exactly one double. The result is cut at 63 characters.
std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// An amount to 7 decimals, trailing zeros dropped, as the check reports it.
std::string amountText(double value) {
  // Adding 0.0 turns a negative zero into a plain one: -0.00000001 rounds to -0 and would
  // otherwise print with a minus sign.
  std::string text = formatted("%.7f", std::round(value * 1e7) / 1e7 + 0.0);
  while (text.back() == '0') text.pop_back();
  // 248 is printed as "248.0000000", stripped to "248." and ends as "248".
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string textValue(const Measure& measure, double value) {
  switch (measure.kind) {
    case Kind::Count: return formatted("%.0f", value);
    case Kind::Depth: return formatted("%.2f", value);
    case Kind::Share: return formatted("%.1f%%", value * 100);
    case Kind::Amount: return amountText(value);
  }
  return "";
}

// Shows a change with its sign, also when it is positive or zero. Rounding comes before printing
// so that adding 0.0 can remove a negative zero: a depth change of -0.001 reads "+0.00", not
// "-0.00".
std::string textChange(const Measure& measure, double change) {
  switch (measure.kind) {
    case Kind::Count: return formatted("%+.0f", change);
    case Kind::Depth: return formatted("%+.2f", std::round(change * 100) / 100 + 0.0);
    // Shares are fractions and the change is in percentage points: -0.011 times 1000 is -11, and a
    // tenth of that prints as "-1.1".
    case Kind::Share: return formatted("%+.1f", std::round(change * 1000) / 10 + 0.0);
    // amountText writes no plus sign, so the sign is put in front of the absolute value: 0.5 gives
    // "+0.5".
    case Kind::Amount: return (change < 0 ? "-" : "+") + amountText(std::fabs(change));
  }
  return "";
}

// The size is tested first, so a level with one side never reaches sides[1].
bool bothOk(const LevelStats& level) {
  return level.sides.size() == 2 && level.sides[0].status == tree::SideStatus::Ok &&
         level.sides[1].status == tree::SideStatus::Ok;
}

void appendPadded(const std::string& cell, size_t width, std::string* line) {
  *line += cell;
  // The test keeps the unsigned subtraction from wrapping when a cell is wider than its column.
  if (cell.size() < width) line->append(width - cell.size(), ' ');
}

// Cells of one row, padded to the columns' widths; the last one unpadded
// and the trailing blanks dropped.
void appendRow(const std::vector<std::string>& cells, const std::vector<size_t>& widths,
               std::string* out) {
  std::string line;
  for (size_t k = 0; k < cells.size(); ++k) {
    if (k + 1 < cells.size()) {
      appendPadded(cells[k], widths[k], &line);
    } else {
      line += cells[k];
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  *out += line;
  *out += '\n';
}

// Quotes a cell only if it holds a comma, a quote or a line break, and doubles the quotes inside
// it: a"b,c becomes "a""b,c".
std::string csvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string result = "\"";
  for (char c : text) {
    if (c == '"') result += '"';
    result += c;
  }
  return result + "\"";
}

}  // namespace

void writeStatsText(const LevelStats& level, bool first, OutBuffer* out) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> header;
  std::string name;
  appendPrintable(level.level, &name);
  header.push_back(name);
  for (const StatsSide& side : level.sides) {
    std::string set;
    appendPrintable(side.set, &set);
    header.push_back(set);
  }
  const bool change = bothOk(level);
  if (change) header.push_back("change");
  rows.push_back(header);

  std::vector<std::string> format{"  format"};
  for (const StatsSide& side : level.sides) {
    format.push_back(side.status == tree::SideStatus::Ok ? tree::formatName(side.stats.format)
                                                         : tree::sideStatusName(side.status));
  }
  // An empty cell keeps this row as long as the header. `widths` is sized by the header, so no row
  // may have more cells than it.
  if (change) format.push_back("");
  rows.push_back(format);
  for (const Measure& measure : kMeasures) {
    std::vector<std::string> row{std::string("  ") + measure.label};
    for (const StatsSide& side : level.sides) {
      row.push_back(side.status == tree::SideStatus::Ok ? textValue(measure, measure.value(side.stats))
                                                        : "-");
    }
    if (change) {
      // The difference is taken before rounding, so it can disagree with the cells beside it:
      // depths 11.624 and 11.396 show as 11.62 and 11.40, but the change as -0.23.
      row.push_back(textChange(measure, measure.value(level.sides[1].stats) -
                                            measure.value(level.sides[0].stats)));
    }
    rows.push_back(std::move(row));
  }

  std::vector<size_t> widths(header.size(), 0);
  for (const auto& row : rows) {
    // The 2 is the gap between columns.
    for (size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], row[k].size() + 2);
  }
  if (!first) out->text += '\n';
  for (const auto& row : rows) appendRow(row, widths, &out->text);
  mayFlush(out);
}

void writeStatsJson(const LevelStats& level, OutBuffer* out) {
  Json result = Json::object();
  if (level.pair != 0) result["pair"] = level.pair;
  result["level"] = level.level;
  Json sides = Json::array();
  for (const StatsSide& side : level.sides) {
    const bool ok = side.status == tree::SideStatus::Ok;
    Json item = Json::object();
    item["set"] = side.set;
    item["status"] = tree::sideStatusName(side.status);
    item["format"] = ok ? Json(tree::formatName(side.stats.format)) : Json(nullptr);
    for (const Measure& measure : kMeasures) {
      // A side that was not read keeps every key with null, so all sides have the same set of
      // keys.
      item[measure.key] = ok ? jsonValue(measure, measure.value(side.stats)) : Json(nullptr);
    }
    sides.push_back(std::move(item));
  }
  result["sides"] = std::move(sides);
  if (bothOk(level)) {
    Json change = Json::object();
    for (const Measure& measure : kMeasures) {
      change[measure.key] = jsonValue(measure, measure.value(level.sides[1].stats) -
                                                   measure.value(level.sides[0].stats));
    }
    result["change"] = std::move(change);
  } else {
    result["change"] = nullptr;
  }
  out->text += result.dump(-1, ' ', false, Json::error_handler_t::replace);
  out->text += '\n';
  mayFlush(out);
}

void writeStatsCsvHeader(bool pairs, OutBuffer* out) {
  if (pairs) out->text += "pair,";
  out->text += "level,set,status,format";
  for (const Measure& measure : kMeasures) {
    out->text += ',';
    out->text += measure.key;
  }
  out->text += "\r\n";
}

void writeStatsCsv(const LevelStats& level, OutBuffer* out) {
  for (const StatsSide& side : level.sides) {
    const bool ok = side.status == tree::SideStatus::Ok;
    std::string& text = out->text;
    // Decided by the level here but by an argument in the header; if the two disagree, every cell
    // shifts by one column.
    if (level.pair != 0) text += std::to_string(level.pair) + ',';
    text += csvCell(level.level) + ',' + csvCell(side.set) + ',' + tree::sideStatusName(side.status) + ',';
    if (ok) text += tree::formatName(side.stats.format);
    for (const Measure& measure : kMeasures) {
      // The comma goes in before the skip, so a side that was not read still fills every column,
      // with empty cells.
      text += ',';
      if (!ok) continue;
      const double value = measure.value(side.stats);
      if (measure.kind == Kind::Amount) {
        text += amountText(value);
      } else {
        // Depths and shares keep three decimals here, so 11.5 is "11.500" where the JSON has 11.5.
        text += measure.kind == Kind::Count ? formatted("%.0f", value)
                                            : formatted("%.3f", std::round(value * 1000) / 1000);
      }
    }
    text += "\r\n";
  }
  mayFlush(out);
}

}  // namespace varnek::render
