// The comparison by leaves (compare/level_regions.h) in the text and JSON
// reports of `varnek-tree diff --regions`.
//
// Text, one block after each level's verdict line:
//   MAP01: vanilla 616 nodes, GLv2 591 nodes: 1 difference
//     leaves: 617 and 592, 213 identical: 41.27% of tree 1's area (1234567.5 of 2991234); 2 hold other segs
//       subsectors 17 and 20:
//         1: linedef 536 front (1704, -384) to (1704, -480)
//         2: linedef 536 front (1704, -384) to (1704, -479.5)
//       ... and 1 more pair with other segs
// or "  leaves: not compared: tree 2: <why it has no polygons>".  At most
// kTextSegPairs pairs are shown with their segs; the JSON report has all.
// A summary line follows the run's:
//   leaves over 32 levels: 19981 and 19342, 8812 identical: 41.20% of tree 1's area; 35 hold other segs
//
// JSON: "regions" in each level object, when both trees were read:
//   {"compared": true,
//    "trees": [tree1, tree2],
//    "identical": 213, "identical_area": 1234567.5, "identical_area_exact": "2469135/2",
//    "share": 0.4127, "other_segs": 2, "minisegs": false,
//    "pairs": [[17, 20, 96.5], ...],  (subsector of tree 1, of tree 2, area)
//    "other_seg_pairs": [{"subsectors": [17, 20], "segs": [[seg, ...], [seg, ...]]}, ...]}
// tree: {"leaves": 617, "empty": 0, "area": 2991234, "area_exact": "2991234",
//        "polygons": "ok" | "no bounds" | "bad tree" | "bad seg" | "over budget", "problem": null | "..."}
// seg: {"linedef": 536 (null for a miniseg), "side": 0, "start": ["1704", "-384"], "end": ["1704", "-480"]}
// Not compared (a tree without polygons): "compared": false, and the
// trees alone.  The summary object gains
//   "regions": {"levels": 32, "leaves": [19981, 19342], "identical": 8812,
//               "area": [a1, a2], "identical_area": a, "share": 0.412, "other_segs": 35}.
// Areas are in map units squared: numbers rounded to doubles, and the exact
// rationals as strings "p/q" (or "p").
#ifndef VARNEK_RENDER_REGIONS_REPORT_H
#define VARNEK_RENDER_REGIONS_REPORT_H

#include <cstddef>
#include <string>

#include "compare/level_result.h"
#include "render/out_buffer.h"

namespace varnek::render {

inline constexpr size_t kTextSegPairs = 3;

/// Appends the level's block (nothing unless both trees were read).
void writeRegionsText(const tree::LevelResult& result, OutBuffer* out);
void writeRegionTotalsText(const tree::RegionTotals& totals, std::string* text);

/// The JSON text of the level's "regions" value, or "" when there is none.
std::string regionsJson(const tree::LevelResult& result);
std::string regionTotalsJson(const tree::RegionTotals& totals);

/// A share as the text report shows it: "41.27%"; exactly all is "100%",
/// and a share just short of it stays "99.99%" rather than rounding up.
std::string shareText(const geometry::ExactArea& part, const geometry::ExactArea& whole);

}  // namespace varnek::render

#endif
