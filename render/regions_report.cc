/*
 * Renders the comparison of two trees' leaves, per level and over a run, as text and as JSON. The
 * level functions give nothing unless regions were wanted and the verdict is not trouble; the
 * totals functions look only at their own `wanted` flag. Segs are not stored in the pairs: both
 * formats fetch them by leaf number from the trees in `result.sides`, so those trees must still be
 * loaded when the report is written. Level text goes through the OutBuffer and may be flushed
 * midway, while JSON is returned as a string for the caller to place.
 */
#include "render/regions_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "render/decimal.h"

namespace varnek::render {
namespace {

using Json = nlohmann::ordered_json;
using tree::LevelRegions;
using tree::SegKey;

std::string areaText(const geometry::ExactArea& area) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", geometry::toDouble(area));
  std::string result = text;
  // Whole and half units read as such: 2991234, 1234567.5.
  while (result.back() == '0') result.pop_back();
  // The zeros are stripped only as far as the decimal point, so 100.00 becomes "100." and then
  // "100", not "1".
  if (result.back() == '.') result.pop_back();
  return result;
}

void appendPoint(const tree::TreeVertex& v, std::string* text) {
  text->push_back('(');
  appendFixedDecimal(v.x, text);
  text->append(", ");
  appendFixedDecimal(v.y, text);
  text->push_back(')');
}

void appendSeg(const SegKey& seg, std::string* text) {
  if (seg.lineDef == tree::kNoLineDef) {
    text->append("miniseg ");
  } else {
    text->append("linedef " + std::to_string(seg.lineDef));
    // A side other than 0 or 1 is printed by its number, as in "linedef 12 side 3".
    text->append(seg.side == 0 ? " front " : (seg.side == 1 ? " back " : " side " + std::to_string(seg.side) + " "));
  }
  appendPoint(seg.start, text);
  text->append(" to ");
  appendPoint(seg.end, text);
}

const char* treeName(int i) { return i == 0 ? "tree 1" : "tree 2"; }

Json segJson(const SegKey& seg) {
  Json result = Json::object();
  // The marker for "no linedef" becomes null, so that readers do not take it for a real linedef
  // number.
  result["linedef"] = seg.lineDef == tree::kNoLineDef ? Json(nullptr) : Json(seg.lineDef);
  result["side"] = seg.side;
  result["start"] = Json::array({fixedDecimal(seg.start.x), fixedDecimal(seg.start.y)});
  result["end"] = Json::array({fixedDecimal(seg.end.x), fixedDecimal(seg.end.y)});
  return result;
}

Json segsJson(const tree::Tree& tree, uint32_t leaf, bool minisegs) {
  std::vector<SegKey> segs;
  tree::segKeysOf(tree, leaf, minisegs, &segs);
  Json list = Json::array();
  for (const SegKey& seg : segs) list.push_back(segJson(seg));
  return list;
}

// Indent -1 keeps the value on one line, as JSON Lines needs. With the replace handler a byte that
// is not UTF-8 becomes U+FFFD; the default handler would throw.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

// Handles the ends of the scale apart from the rounding: an empty whole gives "0%" without
// dividing, and "100%" needs the two areas to compare equal. In between, 1 of 3 gives "33.33%".
std::string shareText(const geometry::ExactArea& part, const geometry::ExactArea& whole) {
  if (whole == 0) return "0%";
  if (geometry::compareAreas(part, whole) == 0) return "100%";
  double percent = geometry::ratioOf(part, whole) * 100;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", percent);
  // 99.996 would round up to "100.00%" and read as complete, so it is held at "99.99%".
  if (std::string(text) == "100.00%") return "99.99%";
  // Likewise 0.001 would read as nothing at all, so a part that is not zero shows at least
  // "0.01%".
  if (std::string(text) == "0.00%" && part != 0) return "0.01%";
  return text;
}

void writeRegionsText(const tree::LevelResult& result, OutBuffer* out) {
  if (!result.regionsWanted || tree::isTrouble(result.verdict)) return;
  const LevelRegions& regions = result.regions;
  std::string& text = out->text;
  if (!regions.compared) {
    text.append("  leaves: not compared:");
    for (int i = 0; i < 2; ++i) {
      if (regions.trees[i].status == geometry::PolygonStatus::Ok) continue;
      text.append(" ");
      text.append(treeName(i));
      text.append(": ");
      text.append(regions.trees[i].problem);
      text.append(";");
    }
    // Each problem ends in a semicolon; the newline overwrites the last one, so semicolons stay
    // only between problems.
    text.back() = '\n';
    return;
  }
  text.append("  leaves: " + std::to_string(regions.trees[0].leaves) + " and " +
              std::to_string(regions.trees[1].leaves));
  const uint64_t empty0 = regions.trees[0].emptyLeaves, empty1 = regions.trees[1].emptyLeaves;
  if (empty0 + empty1 != 0) text.append(" (" + std::to_string(empty0) + " and " + std::to_string(empty1) + " empty)");
  // The share is measured against the first tree, so swapping the trees can change the percentage
  // when their areas differ.
  text.append(", " + std::to_string(regions.pairs.size()) + " identical: " +
              shareText(regions.identicalArea, regions.trees[0].area) + " of tree 1's area (" +
              areaText(regions.identicalArea) + " of " + areaText(regions.trees[0].area) + ")");
  if (regions.otherSegs != 0) {
    text.append("; " + std::to_string(regions.otherSegs) + (regions.otherSegs == 1 ? " holds" : " hold") +
                " other segs");
  }
  text.push_back('\n');
  size_t shown = 0;
  std::vector<SegKey> segs;
  for (const tree::IdenticalPair& pair : regions.pairs) {
    if (pair.sameSegs) continue;
    // Pairs with the same segs were skipped above and do not use up the limit: with kTextSegPairs
    // at 3, the fourth pair that holds other segs ends the loop.
    if (shown == kTextSegPairs) break;
    ++shown;
    text.append("    subsectors " + std::to_string(pair.leaf1) + " and " + std::to_string(pair.leaf2) + ":\n");
    for (int i = 0; i < 2; ++i) {
      tree::segKeysOf(result.sides[i].tree, i == 0 ? pair.leaf1 : pair.leaf2, regions.minisegs, &segs);
      text.append(i == 0 ? "      1: " : "      2: ");
      for (size_t k = 0; k < segs.size(); ++k) {
        if (k != 0) text.append("; ");
        appendSeg(segs[k], &text);
      }
      // Keeps the line from ending in a bare "1: " or "2: ".
      if (segs.empty()) text.append("no segs");
      text.push_back('\n');
    }
    // Flushing here keeps a long block from piling up. The reference `text` stays valid, because
    // flushAll clears the string in place.
    mayFlush(out);
  }
  // Comparing first keeps the unsigned subtraction from wrapping. With 4 such pairs and 3 shown,
  // the line reads "... and 1 more pair with other segs".
  if (regions.otherSegs > shown) {
    const uint64_t more = regions.otherSegs - shown;
    text.append("    ... and " + std::to_string(more) + (more == 1 ? " more pair" : " more pairs") +
                " with other segs\n");
  }
}

// Appends to a plain string, so nothing is flushed here; the caller decides where the line goes.
void writeRegionTotalsText(const tree::RegionTotals& totals, std::string* text) {
  if (!totals.wanted) return;
  text->append("leaves over " + std::to_string(totals.levels) + (totals.levels == 1 ? " level: " : " levels: ") +
               std::to_string(totals.leaves[0]) + " and " + std::to_string(totals.leaves[1]) + ", " +
               std::to_string(totals.identical) + " identical: " +
               shareText(totals.identicalArea, totals.area[0]) + " of tree 1's area");
  if (totals.otherSegs != 0) {
    text->append("; " + std::to_string(totals.otherSegs) + (totals.otherSegs == 1 ? " holds" : " hold") +
                 " other segs");
  }
  text->push_back('\n');
}

// Builds the value in an ordered_json, so keys come out in the order they are assigned here, and
// moving an assignment changes the report.
std::string regionsJson(const tree::LevelResult& result) {
  if (!result.regionsWanted || tree::isTrouble(result.verdict)) return std::string();
  const LevelRegions& regions = result.regions;
  Json value = Json::object();
  value["compared"] = regions.compared;
  Json trees = Json::array();
  for (const tree::TreeRegions& side : regions.trees) {
    Json item = Json::object();
    item["leaves"] = side.leaves;
    item["empty"] = side.emptyLeaves;
    item["area"] = geometry::toDouble(side.area);
    // The double beside it may be rounded; this string carries the exact value.
    item["area_exact"] = geometry::exactText(side.area);
    item["polygons"] = geometry::polygonStatusName(side.status);
    item["problem"] = side.problem.empty() ? Json(nullptr) : Json(side.problem);
    trees.push_back(std::move(item));
  }
  value["trees"] = std::move(trees);
  // Without a comparison these keys are left out altogether rather than written as zero or null,
  // so readers must check "compared" first.
  if (regions.compared) {
    value["identical"] = regions.pairs.size();
    value["identical_area"] = geometry::toDouble(regions.identicalArea);
    value["identical_area_exact"] = geometry::exactText(regions.identicalArea);
    value["share"] = regions.share;
    value["other_segs"] = regions.otherSegs;
    value["minisegs"] = regions.minisegs;
    Json pairs = Json::array();
    Json other = Json::array();
    for (const tree::IdenticalPair& pair : regions.pairs) {
      pairs.push_back(Json::array({pair.leaf1, pair.leaf2, pair.area}));
      // Every pair is listed in "pairs"; only those whose segs differ go on to "other_seg_pairs"
      // too, with the segs of both leaves.
      if (pair.sameSegs) continue;
      Json item = Json::object();
      item["subsectors"] = Json::array({pair.leaf1, pair.leaf2});
      item["segs"] = Json::array({segsJson(result.sides[0].tree, pair.leaf1, regions.minisegs),
                                  segsJson(result.sides[1].tree, pair.leaf2, regions.minisegs)});
      other.push_back(std::move(item));
    }
    value["pairs"] = std::move(pairs);
    value["other_seg_pairs"] = std::move(other);
  }
  return dump(value);
}

std::string regionTotalsJson(const tree::RegionTotals& totals) {
  if (!totals.wanted) return std::string();
  Json value = Json::object();
  value["levels"] = totals.levels;
  value["leaves"] = Json::array({totals.leaves[0], totals.leaves[1]});
  value["identical"] = totals.identical;
  value["area"] = Json::array({geometry::toDouble(totals.area[0]), geometry::toDouble(totals.area[1])});
  value["identical_area"] = geometry::toDouble(totals.identicalArea);
  // Worked out from the totals' own areas, against the first tree as in the text line.
  value["share"] = geometry::ratioOf(totals.identicalArea, totals.area[0]);
  value["other_segs"] = totals.otherSegs;
  return dump(value);
}

}  // namespace varnek::render
