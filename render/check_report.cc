/*
 * Turns the outcome of checking node trees into output, either as text with optional colour or as
 * JSON with one object per line. The writers append to the string of an OutBuffer.
 * countCheckedTree adds trees one at a time to a CheckSummary, so it has to run for them before a
 * summary writer prints the totals. Both forms round amounts through scaledAmount and so agree on
 * them. For a tree whose status is not Ok the status is told but the check results are not read.
 */
#include "render/check_report.h"

#include <nlohmann/json.hpp>

namespace varnek::render {
namespace {

using Json = nlohmann::ordered_json;
using geometry::CheckFinding;
using geometry::CheckRule;
using geometry::kNoIndex;

// Terminal escape sequences, written only when TextStyle::color is set. Whatever opens a colour
// has to end with kReset, or the style would run on into the text after it.
const char* kGreen = "\033[32m";
const char* kRed = "\033[31m";
const char* kBoldRed = "\033[1;31m";
const char* kReset = "\033[0m";

// The number of zeros must match the 7 digits that amountDecimal pads to.
constexpr uint64_t kAmountScale = 10000000;  // 7 decimals

const char* kindName(tree::TreeKind kind) { return kind == tree::TreeKind::Gl ? "gl" : "normal"; }

// The count arrays are indexed by the enumerator's value, so the rules must be numbered from 0
// without gaps up to kCheckRuleCount.
CheckRule ruleAt(size_t k) { return static_cast<CheckRule>(k); }

// The amount times 10^7, rounded half up.
uint64_t scaledAmount(const geometry::Amount& amount) {
  // Adding half the denominator before the integer division does the rounding: 2/3 gives (20000000
  // + 1) / 3 = 6666667. The denominator must not be zero, not even for an amount of zero.
  const unsigned __int128 scaled = (amount.num * kAmountScale + amount.den / 2) / amount.den;
  // A result too large for 64 bits is capped instead of wrapping round to a small number.
  return scaled > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(scaled);
}

// These names are the values of the JSON "loop" key. None never gets there, because findingJson
// writes null for it.
const char* loopName(CheckFinding::Loop loop) {
  switch (loop) {
    case CheckFinding::Loop::None: return "";
    case CheckFinding::Loop::Open: return "open";
    case CheckFinding::Loop::TurnsBack: return "turns-back";
    case CheckFinding::Loop::WrongTurn: return "wrong-turn";
    case CheckFinding::Loop::Winds: return "winds";
  }
  return "";
}

std::string sectorText(uint32_t sector) { return sector == kNoIndex ? "none" : "sector " + std::to_string(sector); }

// What the finding says after its place: the amount and what it measures.
std::string detailText(const CheckFinding& finding) {
  // Stays empty when the finding has no amount, so the rules whose sentence begins with it need
  // hasAmount set to read properly.
  const std::string amount = finding.hasAmount ? amountDecimal(finding.amount) : "";
  switch (finding.rule) {
    case CheckRule::BoxTooSmall: return amount + " outside the box";
    case CheckRule::WrongSide: return amount + " beyond the partition of node " + std::to_string(finding.node);
    case CheckRule::MixedSectors:
      // sectors[0] belongs to the first seg, the one compared against, and sectors[1] is the
      // deviating one. The sentence names them in reverse, while the JSON array keeps the stored
      // order.
      return "faces " + sectorText(finding.sectors[1]) + ", the first seg " + sectorText(finding.sectors[0]);
    case CheckRule::OtherSector:
      return "lies in " + sectorText(finding.sectors[1]) + ", its first seg faces " + sectorText(finding.sectors[0]);
    case CheckRule::EmptySubsector: return "its polygon is empty";
    case CheckRule::OffLineDef: return amount + " off its linedef";
    case CheckRule::GlNotConvex:
      switch (finding.loop) {
        case CheckFinding::Loop::Open: return "open, the next seg starts " + amount + " away";
        case CheckFinding::Loop::TurnsBack: return "turns back on itself";
        case CheckFinding::Loop::WrongTurn: return "turns the wrong way, " + amount + " beyond";
        case CheckFinding::Loop::Winds: return "winds " + std::to_string(finding.winding) + " times";
        case CheckFinding::Loop::None: break;
      }
      return "";
    case CheckRule::Coverage: return "leaf areas and sector area differ by " + amount;
  }
  return "";
}

// Joins the known parts with commas, as in "node 4 child 1, subsector 7", and falls back to
// "level" when there is none. A node is a place just for BoxTooSmall; WrongSide names its node in
// detailText instead.
std::string placeText(const CheckFinding& finding) {
  std::string place;
  auto add = [&](const char* what, uint32_t index) {
    if (index == kNoIndex) return;
    if (!place.empty()) place += ", ";
    place += what;
    place += std::to_string(index);
  };
  if (finding.rule == CheckRule::BoxTooSmall) {
    place = "node " + std::to_string(finding.node) + " child " + std::to_string(finding.child);
  }
  add("subsector ", finding.subsector);
  add("seg ", finding.seg);
  return place.empty() ? "level" : place;
}

// The text starts with a space because it is glued to the end of detailText. Crossing uses both
// entries of mapLines; the other two faults use the first one and mapSector.
std::string mapFaultText(const CheckFinding& finding) {
  switch (finding.mapFault) {
    case geometry::MapFault::None: return "";
    case geometry::MapFault::Crossing:
      return " (map fault: linedefs " + std::to_string(finding.mapLines[0]) + " and " +
             std::to_string(finding.mapLines[1]) + " cross)";
    case geometry::MapFault::Unclosed:
      return " (map fault: sector " + std::to_string(finding.mapSector) + " is not closed at linedef " +
             std::to_string(finding.mapLines[0]) + ")";
    case geometry::MapFault::SameSector:
      return " (map: linedef " + std::to_string(finding.mapLines[0]) + " has sector " +
             std::to_string(finding.mapSector) + " on both sides)";
  }
  return "";
}

void appendColored(const std::string& text, const char* color, const TextStyle& style, std::string* out) {
  if (style.color) out->append(color);
  out->append(text);
  if (style.color) out->append(kReset);
}

// The largest amount is shown only beside a nonzero count. Leaf polygons that were not measured
// are said to be so, since a 0 would read as a good result.
std::string countedText(const geometry::CheckCounts& counted) {
  std::string text = "  counted: " + std::to_string(counted.segsOffLineDef) + " segs off their linedef within rounding";
  if (counted.segsOffLineDef != 0) text += " (largest " + amountDecimal(counted.largestOffLineDef) + ")";
  if (counted.leavesKnown) {
    text += "; " + std::to_string(counted.leavesOutOfBox) + " leaf polygons out of their boxes";
    if (counted.leavesOutOfBox != 0) text += " (largest " + amountDecimal(counted.largestOutOfBox) + ")";
  } else {
    text += "; leaf polygons out of their boxes not measured";
  }
  return text + "\n";
}

Json indexJson(uint32_t index) { return index == kNoIndex ? Json(nullptr) : Json(index); }

// Divides the already rounded integer, so 1/3 becomes 3333333 / 10000000 = 0.3333333 and not the
// full double. Past 2^53 scaled units, an amount of about 900 million, the conversion to double
// can lose the last decimals.
Json amountJson(const geometry::Amount& amount) {
  return Json(static_cast<double>(scaledAmount(amount)) / static_cast<double>(kAmountScale));
}

// The keys are the same for each rule, with null where a value does not apply, so a reader need
// not test for their presence. The ordered JSON type keeps them in the order of assignment.
Json findingJson(const CheckFinding& finding) {
  Json item = Json::object();
  item["rule"] = geometry::checkRuleName(finding.rule);
  item["node"] = indexJson(finding.node);
  // child is a plain number without a "none" value to test for, so the rule decides whether it
  // means anything.
  item["child"] = finding.rule == CheckRule::BoxTooSmall ? Json(finding.child) : Json(nullptr);
  item["subsector"] = indexJson(finding.subsector);
  item["seg"] = indexJson(finding.seg);
  item["amount"] = finding.hasAmount ? amountJson(finding.amount) : Json(nullptr);
  const bool sectors = finding.rule == CheckRule::MixedSectors || finding.rule == CheckRule::OtherSector;
  item["sectors"] = sectors ? Json::array({indexJson(finding.sectors[0]), indexJson(finding.sectors[1])})
                            : Json(nullptr);
  item["loop"] = finding.loop == CheckFinding::Loop::None ? Json(nullptr) : Json(loopName(finding.loop));
  item["winding"] = finding.loop == CheckFinding::Loop::Winds ? Json(finding.winding) : Json(nullptr);
  switch (finding.mapFault) {
    case geometry::MapFault::None: item["mapFault"] = nullptr; break;
    case geometry::MapFault::Crossing:
      // The library reads a braced list of pairs that begin with strings as an object, and the
      // inner list of two numbers as an array.
      item["mapFault"] = {{"kind", "crossing"}, {"lines", {finding.mapLines[0], finding.mapLines[1]}}};
      break;
    case geometry::MapFault::Unclosed:
      item["mapFault"] = {{"kind", "unclosed"}, {"line", finding.mapLines[0]}, {"sector", finding.mapSector}};
      break;
    case geometry::MapFault::SameSector:
      item["mapFault"] = {{"kind", "same-sector"}, {"line", finding.mapLines[0]}, {"sector", finding.mapSector}};
      break;
  }
  item["effect"] = geometry::checkRuleEffect(finding.rule);
  return item;
}

// Rules with a count of zero are written too, unlike in the text summary.
Json rulesJson(const uint64_t (&counts)[geometry::kCheckRuleCount]) {
  Json rules = Json::object();
  for (size_t k = 0; k < geometry::kCheckRuleCount; ++k) rules[geometry::checkRuleName(ruleAt(k))] = counts[k];
  return rules;
}

// An indent of -1 keeps the value on one line. The replace handler puts U+FFFD for bytes that are
// not UTF-8, which a level name could hold; the default handler would throw.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string amountDecimal(const geometry::Amount& amount) {
  const uint64_t scaled = scaledAmount(amount);
  std::string text = std::to_string(scaled / kAmountScale);
  std::string fraction = std::to_string(scaled % kAmountScale);
  // Restores the leading zeros that to_string drops: 1/20 scales to 500000, which must become
  // "0500000" to print as 0.05 and not 0.5. The remainder is below 10^7, so it has at most 7
  // digits and the subtraction cannot wrap.
  fraction.insert(0, 7 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  // A whole amount has lost its entire fraction by now and prints without a point, as "2".
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

// A tree lands in exactly one of trouble, sound or withFindings, so the three add up to trees when
// the summary starts at zero. The levels count is not touched here and is left to the caller.
void countCheckedTree(const CheckedTree& checked, CheckSummary* summary) {
  ++summary->trees;
  if (checked.status != tree::SideStatus::Ok) {
    ++summary->trouble;
    return;
  }
  const uint64_t total = checked.check.total();
  ++(total == 0 ? summary->sound : summary->withFindings);
  summary->findings += total;
  for (size_t k = 0; k < geometry::kCheckRuleCount; ++k) summary->rules[k] += checked.check.ruleCounts[k];
}

void writeCheckText(const CheckedTree& checked, const TextStyle& style, OutBuffer* out) {
  std::string& text = out->text;
  appendPrintable(checked.level, &text);
  text += ' ';
  text += kindName(checked.kind);
  if (checked.status != tree::SideStatus::Ok) {
    text += ": ";
    appendColored(tree::sideStatusName(checked.status), kBoldRed, style, &text);
    text += '\n';
    return;
  }
  text += ' ';
  text += tree::formatName(checked.format);
  text += ": ";
  const uint64_t total = checked.check.total();
  if (total == 0) {
    appendColored("sound", kGreen, style, &text);
  } else {
    appendColored(std::to_string(total) + (total == 1 ? " finding" : " findings"), kRed, style, &text);
  }
  text += '\n';
  for (const CheckFinding& finding : checked.check.findings) {
    text += "  ";
    // Bold is opened by hand and closed with kReset below, because the rule name carries no colour
    // of its own.
    if (style.color) text += "\033[1m";
    text += geometry::checkRuleName(finding.rule);
    if (style.color) text += kReset;
    text += ": " + placeText(finding) + ": " + detailText(finding) + mapFaultText(finding) + "; " +
            geometry::checkRuleEffect(finding.rule) + "\n";
    // Called after each finding so that a long list need not pile up in memory. text is a
    // reference to the buffer's own string and stays usable afterwards.
    mayFlush(out);
  }
  for (size_t k = 0; k < geometry::kCheckRuleCount; ++k) {
    const uint64_t count = checked.check.ruleCounts[k];
    // ruleCounts can go past the number of findings listed per rule. The line tells the excess: a
    // count 5 above the limit gives "... and 5 more". Skipping counts up to the limit also keeps
    // the unsigned subtraction from wrapping.
    if (count <= geometry::kMostFindingsPerRule) continue;
    text += "  ... and " + std::to_string(count - geometry::kMostFindingsPerRule) + " more " +
            geometry::checkRuleName(ruleAt(k)) + " findings\n";
  }
  text += countedText(checked.check.counted);
  // An unfinished crossing test is reported even with nothing found, as "0 pairs of crossing
  // linedefs (not all tested)", so that the 0 is not taken as final.
  if (checked.crossings != 0 || checked.unclosedSectors != 0 || !checked.crossingsComplete) {
    text += "  map: " + std::to_string(checked.crossings) +
            (checked.crossings == 1 ? " pair of crossing linedefs" : " pairs of crossing linedefs") +
            (checked.crossingsComplete ? "" : " (not all tested)") + ", " + std::to_string(checked.unclosedSectors) +
            (checked.unclosedSectors == 1 ? " sector not closed\n" : " sectors not closed\n");
  }
  if (!checked.check.polygonRules) {
    // The three rule names are written out here and not taken from checkRuleName, so a change to
    // the set of polygon rules has to be made here as well.
    text += "  not run: other-sector, empty-subsector, coverage (" +
            (checked.check.polygonProblem.empty() ? std::string("no leaf polygons") : checked.check.polygonProblem) +
            ")\n";
  }
  // A tree called sound above can still get this line, as that word rests on the number of
  // findings alone.
  if (!checked.check.complete) text += "  cut short: the tree is too large to check whole\n";
  mayFlush(out);
}

// Prints one line in the form "2 levels, 3 trees: 2 sound, 1 with findings, 0 trouble; 4 findings
// (...)". The brackets list the rules that have findings and vanish when there are none. It does
// not call mayFlush, so the text stays in the buffer for the caller.
void writeCheckSummaryText(const CheckSummary& summary, const TextStyle& style, OutBuffer* out) {
  std::string& text = out->text;
  text += std::to_string(summary.levels) + (summary.levels == 1 ? " level, " : " levels, ");
  text += std::to_string(summary.trees) + (summary.trees == 1 ? " tree: " : " trees: ");
  text += std::to_string(summary.sound) + " sound, " + std::to_string(summary.withFindings) + " with findings, ";
  const std::string trouble = std::to_string(summary.trouble) + " trouble";
  if (summary.trouble != 0) {
    appendColored(trouble, kBoldRed, style, &text);
  } else {
    text += trouble;
  }
  text += "; " + std::to_string(summary.findings) + (summary.findings == 1 ? " finding" : " findings");
  std::string rules;
  for (size_t k = 0; k < geometry::kCheckRuleCount; ++k) {
    if (summary.rules[k] == 0) continue;
    if (!rules.empty()) rules += ", ";
    rules += std::string(geometry::checkRuleName(ruleAt(k))) + " " + std::to_string(summary.rules[k]);
  }
  if (!rules.empty()) text += " (" + rules + ")";
  text += '\n';
}

void writeCheckJson(const CheckedTree& checked, OutBuffer* out) {
  Json result = Json::object();
  // Left out altogether when zero, unlike the other keys, which are written as null when they have
  // no value.
  if (checked.pair != 0) result["pair"] = checked.pair;
  result["level"] = checked.level;
  result["tree"] = kindName(checked.kind);
  result["set"] = checked.set;
  result["status"] = tree::sideStatusName(checked.status);
  const bool ok = checked.status == tree::SideStatus::Ok;
  result["format"] = ok ? Json(tree::formatName(checked.format)) : Json(nullptr);
  if (!ok) {
    // The same keys, in the same order, as the other branch fills. A key added there belongs in
    // this list too, or failed trees would lack it.
    for (const char* key : {"findings", "more", "rules", "counted", "polygonRules", "complete", "map"}) {
      result[key] = nullptr;
    }
  } else {
    const geometry::TreeCheck& check = checked.check;
    Json findings = Json::array();
    for (const CheckFinding& finding : check.findings) findings.push_back(findingJson(finding));
    result["findings"] = std::move(findings);
    // Holds just the rules over the limit, with the excess as value; an empty object means that no
    // rule went over it.
    Json more = Json::object();
    for (size_t k = 0; k < geometry::kCheckRuleCount; ++k) {
      if (check.ruleCounts[k] > geometry::kMostFindingsPerRule) {
        more[geometry::checkRuleName(ruleAt(k))] = check.ruleCounts[k] - geometry::kMostFindingsPerRule;
      }
    }
    result["more"] = std::move(more);
    result["rules"] = rulesJson(check.ruleCounts);
    const geometry::CheckCounts& counted = check.counted;
    Json countedJson = Json::object();
    countedJson["segsOffLineDef"] = counted.segsOffLineDef;
    // Written even when no seg was off its linedef, so this amount needs a nonzero denominator in
    // that case too.
    countedJson["largestOffLineDef"] = amountJson(counted.largestOffLineDef);
    // Null says that the leaves were not measured, which a 0 would hide.
    countedJson["leavesOutOfBox"] = counted.leavesKnown ? Json(counted.leavesOutOfBox) : Json(nullptr);
    countedJson["largestOutOfBox"] = counted.leavesKnown ? amountJson(counted.largestOutOfBox) : Json(nullptr);
    result["counted"] = std::move(countedJson);
    result["polygonRules"] = check.polygonRules;
    result["complete"] = check.complete;
    result["map"] = {{"crossings", checked.crossings},
                     {"crossingsComplete", checked.crossingsComplete},
                     {"unclosedSectors", checked.unclosedSectors}};
  }
  out->text += dump(result);
  out->text += '\n';
  mayFlush(out);
}

// The totals sit under a "summary" key, which tells this line apart from the lines of the trees.
void writeCheckSummaryJson(const CheckSummary& summary, OutBuffer* out) {
  Json body = Json::object();
  body["levels"] = summary.levels;
  body["trees"] = summary.trees;
  body["sound"] = summary.sound;
  body["withFindings"] = summary.withFindings;
  body["trouble"] = summary.trouble;
  body["findings"] = summary.findings;
  body["rules"] = rulesJson(summary.rules);
  Json result = Json::object();
  result["summary"] = std::move(body);
  out->text += dump(result);
  out->text += '\n';
}

}  // namespace varnek::render
