/*
 * Compares check reports with the exact text and the JSON they should give. A tree with two
 * findings, built by hand in sample(), goes through the text writer, the JSON writer and the
 * summary counter, so the same values can be followed through the different forms. Trees that hold
 * little more than a level and a status take the short path, where there are no findings to print.
 * The writers append to an OutBuffer, so a test clears it before it looks at the next output.
 */
#include "render/check_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace varnek::render {
namespace {

using geometry::Amount;
using geometry::CheckFinding;
using geometry::CheckRule;

TEST(CheckReport, AmountsAreDecimalsRoundedToSevenPlaces) {
  // 65535/65536 is 0.99998474..., which rounds down at the seventh place, while 1/65536 is
  // 0.00001525..., which rounds up to 0.0000153. An amount that rounds to nothing must read "0",
  // without a point or zeros after it.
  const struct {
    Amount amount;
    const char* text;
  } cases[] = {
      {{7, 2}, "3.5"},
      {{2, 1}, "2"},
      {{0, 1}, "0"},
      {{65535, 65536}, "0.9999847"},
      {{1, 65536}, "0.0000153"},
      {{1, 20000000}, "0.0000001"},  // half a unit of the last place rounds up
      {{1, 30000000}, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(amountDecimal(c.amount), c.text);
}

// The first finding has a place and an amount but no sectors; the second leaves node and child at
// their defaults, which must come out as null in JSON. ruleCounts is filled by hand and has to
// agree with the findings listed.
CheckedTree sample() {
  CheckedTree checked;
  checked.level = "MAP07";
  checked.set = "a.wad";
  checked.kind = tree::TreeKind::Gl;
  checked.status = tree::SideStatus::Ok;
  checked.format = tree::TreeFormat::Xgln;
  CheckFinding box;
  box.rule = CheckRule::BoxTooSmall;
  box.node = 12;
  box.child = 1;
  box.subsector = 40;
  box.seg = 101;
  box.hasAmount = true;
  box.amount = Amount{3, 1};
  CheckFinding loop;
  loop.rule = CheckRule::GlNotConvex;
  loop.subsector = 7;
  loop.seg = 30;
  loop.loop = CheckFinding::Loop::Winds;
  loop.winding = 2;
  loop.mapFault = geometry::MapFault::Crossing;
  loop.mapLines[0] = 5;
  loop.mapLines[1] = 9;
  checked.check.findings = {box, loop};
  checked.check.ruleCounts[static_cast<size_t>(CheckRule::BoxTooSmall)] = 1;
  checked.check.ruleCounts[static_cast<size_t>(CheckRule::GlNotConvex)] = 1;
  checked.check.polygonRules = true;
  checked.check.counted.segsOffLineDef = 4;
  checked.check.counted.largestOffLineDef = Amount{1, 65536};
  // With the leaves known, their count of 0 is printed as a number; otherwise the report would
  // call them not measured.
  checked.check.counted.leavesKnown = true;
  checked.crossings = 1;
  return checked;
}

TEST(CheckReport, TextNamesThePlaceTheAmountTheMapFaultAndTheEffect) {
  OutBuffer out;
  writeCheckText(sample(), TextStyle{}, &out);
  EXPECT_EQ(out.text,
            "MAP07 gl XGLN: 2 findings\n"
            "  box-too-small: node 12 child 1, subsector 40, seg 101: 3 outside the box; what lies outside the box "
            "is culled: subsectors in view are not drawn\n"
            "  gl-not-convex: subsector 7, seg 30: winds 2 times (map fault: linedefs 5 and 9 cross); GL renderers "
            "draw the subsector's floor wrong or not at all\n"
            "  counted: 4 segs off their linedef within rounding (largest 0.0000153); 0 leaf polygons out of their "
            "boxes\n"
            "  map: 1 pair of crossing linedefs, 0 sectors not closed\n");
  CheckSummary summary;
  summary.levels = 1;
  countCheckedTree(sample(), &summary);
  // The defaults are a normal tree with status Missing, which the summary counts as trouble.
  CheckedTree missing;
  missing.level = "MAP08";
  countCheckedTree(missing, &summary);
  out.text.clear();
  writeCheckText(missing, TextStyle{}, &out);
  writeCheckSummaryText(summary, TextStyle{}, &out);
  EXPECT_EQ(out.text,
            "MAP08 normal: missing\n"
            "1 level, 2 trees: 0 sound, 1 with findings, 1 trouble; 2 findings (box-too-small 1, gl-not-convex 1)\n");
}

TEST(CheckReport, JsonOfAFindingAndOfATreeNotRead) {
  OutBuffer out;
  CheckedTree checked = sample();
  checked.pair = 3;
  writeCheckJson(checked, &out);
  // With exceptions off, text that does not parse gives a discarded value, so the assertion below
  // stops the test and prints the text.
  const nlohmann::json line = nlohmann::json::parse(out.text, nullptr, false);
  ASSERT_TRUE(line.is_object()) << out.text;
  // Key order is checked on the raw text, since the parsed object sorts its keys.
  EXPECT_EQ(out.text.substr(0, 10), "{\"pair\":3,");
  EXPECT_EQ(line["tree"], "gl");
  EXPECT_EQ(line["format"], "XGLN");
  const nlohmann::json& box = line["findings"][0];
  EXPECT_EQ(box["rule"], "box-too-small");
  EXPECT_EQ(box["node"], 12);
  EXPECT_EQ(box["child"], 1);
  EXPECT_EQ(box["amount"], 3);
  EXPECT_TRUE(box["sectors"].is_null());
  const nlohmann::json& loop = line["findings"][1];
  EXPECT_TRUE(loop["node"].is_null());
  EXPECT_TRUE(loop["child"].is_null());
  EXPECT_EQ(loop["loop"], "winds");
  EXPECT_EQ(loop["winding"], 2);
  EXPECT_EQ(loop["mapFault"]["kind"], "crossing");
  EXPECT_EQ(loop["mapFault"]["lines"], nlohmann::json::array({5, 9}));
  EXPECT_EQ(line["rules"]["gl-not-convex"], 1);
  // The text carries the rounded decimal, so it parses to the same double as the literal, not to
  // 1/65536.
  EXPECT_EQ(line["counted"]["largestOffLineDef"], 0.0000153);
  EXPECT_EQ(line["counted"]["leavesOutOfBox"], 0);

  CheckedTree invalid;
  invalid.level = "MAP01";
  invalid.status = tree::SideStatus::Invalid;
  out.text.clear();
  writeCheckJson(invalid, &out);
  const nlohmann::json bad = nlohmann::json::parse(out.text, nullptr, false);
  EXPECT_EQ(bad["status"], "invalid");
  EXPECT_TRUE(bad["format"].is_null());
  EXPECT_TRUE(bad["findings"].is_null());
  EXPECT_TRUE(bad["counted"].is_null());
}

}  // namespace
}  // namespace varnek::render
