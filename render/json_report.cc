#include "render/json_report.h"

#include <nlohmann/json.hpp>

#include "render/decimal.h"
#include "render/regions_report.h"

namespace varnek::render {
namespace {

// Keys in the order the schema lists them, for readers who look at a line.
using Json = nlohmann::ordered_json;

// Names and messages come from the files; invalid UTF-8 must not stop the
// dump (without exceptions it would abort).
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json childJson(tree::Child child) {
  Json result = Json::object();
  result[child.isSubsector ? "subsector" : "node"] = child.index;
  return result;
}

Json positionJson(const tree::Tree& tree, tree::Child at) {
  if (at.isSubsector) return childJson(at);
  Json result = Json::object();
  result["index"] = at.index;
  const tree::TreeNode* node = tree::nodeAt(tree, at);
  if (node == nullptr) return result;
  result["x"] = fixedDecimal(node->x);
  result["y"] = fixedDecimal(node->y);
  result["dx"] = fixedDecimal(node->dx);
  result["dy"] = fixedDecimal(node->dy);
  result["right"] = childJson(node->child[0]);
  result["left"] = childJson(node->child[1]);
  return result;
}

Json sideJson(const tree::SideResult& side) {
  Json result = Json::object();
  bool ok = side.status == tree::SideStatus::Ok;
  result["set"] = side.set;
  result["status"] = tree::sideStatusName(side.status);
  result["format"] = ok ? Json(tree::formatName(side.tree.format)) : Json(nullptr);
  result["nodes"] = ok ? Json(side.tree.nodes.size()) : Json(nullptr);
  result["subsectors"] = ok ? Json(side.tree.subsectors.size()) : Json(nullptr);
  Json findings = Json::array();
  for (const tree::Finding& finding : side.findings) {
    Json item = Json::object();
    item["severity"] = finding.severity == tree::Severity::Error ? "error" : "warning";
    item["message"] = finding.message;
    findings.push_back(std::move(item));
  }
  result["findings"] = std::move(findings);
  return result;
}

}  // namespace

void writeLevelJson(const tree::LevelResult& result, OutBuffer* out, uint64_t pair) {
  Json head = Json::object();
  if (pair != 0) head["pair"] = pair;
  head["level"] = result.level;
  head["verdict"] = tree::verdictName(result.verdict);
  head["sides"] = Json::array({sideJson(result.sides[0]), sideJson(result.sides[1])});
  // The differences are dumped one by one into the open object, so that a
  // level with a vast number of them is never held as one JSON value.
  std::string text = dump(head);
  text.pop_back();  // the closing brace
  out->text.append(text);
  out->text.append(",\"differences\":[");
  std::string path;
  bool first = true;
  for (const tree::Difference& difference : result.diff.differences) {
    tree::pathOf(result.diff, difference.step, &path);
    Json item = Json::object();
    item["path"] = path;
    item["kind"] = tree::differenceKindName(difference.kind);
    item["nodes"] = Json::array({positionJson(result.sides[0].tree, difference.a),
                                 positionJson(result.sides[1].tree, difference.b)});
    if (!first) out->text.push_back(',');
    first = false;
    out->text.append(dump(item));
    mayFlush(out);
  }
  out->text.append("]");
  const std::string regions = regionsJson(result);
  if (!regions.empty()) out->text.append(",\"regions\":" + regions);
  out->text.append("}\n");
}

void writeSummaryJson(const tree::RunSummary& summary, OutBuffer* out) {
  Json counts = Json::object();
  counts["levels"] = summary.levels;
  counts["same"] = summary.same;
  counts["different"] = summary.different;
  counts["trouble"] = summary.trouble;
  counts["differences"] = summary.differences;
  Json line = Json::object();
  line["summary"] = std::move(counts);
  std::string text = dump(line);
  const std::string regions = regionTotalsJson(summary.regions);
  if (!regions.empty()) {
    // Inside the summary object, after its counts: "...}}" becomes "...,"regions":{...}}}".
    text.resize(text.size() - 2);
    text.append(",\"regions\":" + regions + "}}");
  }
  out->text.append(text);
  out->text.push_back('\n');
}

}  // namespace varnek::render
