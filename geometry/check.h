// The soundness check of one tree: where its geometry lies against its
// partitions, its boxes and the level's lines, in exact arithmetic.
//
// Every rule names what an engine does with the data, so that a finding
// can say what goes wrong in play.  A point is within the allowance h of a
// line when the axis-aligned square of half-width h around it touches the
// line: |cross(d, q - p)| <= h * (|dx| + |dy|), with h one map unit for
// trees of integer vertices (vanilla, GL V1) and 2 / 65536 for trees of
// 16.16 vertices, since builders store split vertices rounded.  A point is
// within the allowance of a box (integers) when it lies less than one map
// unit outside it on each axis.  What lies within the allowance is counted,
// never a finding.
//
// The check computes records only; render/check_report.h prints them.
#ifndef VARNEK_GEOMETRY_CHECK_H
#define VARNEK_GEOMETRY_CHECK_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <string>

#include "geometry/check_exact.h"
#include "geometry/leaf_polygons.h"
#include "geometry/sector_finder.h"
#include "tree/level_geometry.h"
#include "tree/tree.h"

namespace varnek::geometry {

enum class CheckRule : uint8_t {
  BoxTooSmall,     // a node's box misses a seg end of its subtree
  WrongSide,       // a seg end beyond a partition above its subsector
  MixedSectors,    // two segs of one subsector face different sectors
  OtherSector,     // the leaf polygon lies in another sector than its first seg faces
  EmptySubsector,  // the leaf polygon is empty
  OffLineDef,      // a seg end off its linedef's line
  GlNotConvex,     // a GL subsector's segs are not one closed convex loop
  Coverage,        // the leaf areas do not add up to the sectors' area
};
inline constexpr size_t kCheckRuleCount = 8;

/// The rule's name in reports: "box-too-small", "wrong-side",
/// "mixed-sectors", "other-sector", "empty-subsector", "off-linedef",
/// "gl-not-convex", "coverage".
const char* checkRuleName(CheckRule rule);

/// What an engine does wrong in play with such a fault, as one phrase.
const char* checkRuleEffect(CheckRule rule);

/// Whether the rule needs the exact leaf polygons.
bool checkRuleNeedsPolygons(CheckRule rule);

/// An exact non-negative amount in map units: num / den, den > 0.
struct Amount {
  unsigned __int128 num = 0;
  unsigned __int128 den = 1;
};

/// True when a < b, exactly.
bool amountLess(const Amount& a, const Amount& b);

/// What the map itself does wrong where a finding lies.
enum class MapFault : uint8_t {
  None,
  Crossing,  // lines[0] and lines[1] cross or overlap
  Unclosed,  // the sector `sector` is not closed at an end of lines[0]
  SameSector,  // lines[0] has the sector `sector` on both sides (a self-referencing line, or a wrong side)
};

struct CheckFinding {
  CheckRule rule = CheckRule::BoxTooSmall;
  uint32_t node = kNoIndex;       // BoxTooSmall: the node; WrongSide: the partition's node
  uint8_t child = 0;              // BoxTooSmall: the child whose box it is
  uint32_t subsector = kNoIndex;  // where it lies (BoxTooSmall: the subsector of the farthest point)
  uint32_t seg = kNoIndex;        // the seg concerned
  bool hasAmount = false;         // how far outside, off or beyond, in map units
  Amount amount;
  // MixedSectors: the first seg's sector and this seg's; OtherSector: the
  // first seg's sector and the one that holds the polygon's centroid.
  uint32_t sectors[2] = {kNoIndex, kNoIndex};
  // GlNotConvex: what is wrong with the loop.
  enum class Loop : uint8_t { None, Open, TurnsBack, WrongTurn, Winds } loop = Loop::None;
  int64_t winding = 0;  // Loop::Winds: times the loop goes round, clockwise counted positive
  bool coverageLess = false;  // Coverage: the leaves cover less than the sectors (else more)
  MapFault mapFault = MapFault::None;
  uint32_t mapLines[2] = {kNoIndex, kNoIndex};
  uint32_t mapSector = kNoIndex;
};

/// What the check counts, never a finding.
struct CheckCounts {
  // Segs whose ends lie off their linedef's line, all within the allowance.
  uint64_t segsOffLineDef = 0;
  Amount largestOffLineDef;
  // Subsectors whose leaf polygon sticks out of the box its parent holds
  // for it (known only when the polygons were computed).
  bool leavesKnown = false;
  uint64_t leavesOutOfBox = 0;
  Amount largestOutOfBox;
};

/// Pairs of lines tested for crossings at most, per level: beyond it the
/// crossings found are kept and crossingsComplete is false.
inline constexpr uint64_t kCrossingBudget = uint64_t{1} << 25;
/// Crossings kept for naming at findings; the count goes on.
inline constexpr size_t kMostCrossings = 4096;
/// Steps of the rules' work per tree at most (partition tests, lines a ray
/// meets, crossings tested at findings): real trees take a few million,
/// a hostile chain of 32767 nodes over 65535 segs would take billions.
/// Beyond it the check stops, marked incomplete.
inline constexpr uint64_t kCheckBudget = uint64_t{1} << 27;

/// The work one level and each of its trees may take.  The tools use the
/// defaults; the fuzz target, whose instrumented build runs some 20 times
/// slower, passes smaller ones to keep each input well inside its timeout.
struct CheckBudgets {
  uint64_t crossingPairs = kCrossingBudget;
  uint64_t steps = kCheckBudget;
};

/// The level's lines as the check reads them: by linedef number, with their
/// exact ends and the sectors their sides face, and the map's own faults.
struct CheckLevel {
  using Line = SectorLine;
  std::vector<Line> lines;
  SectorFinder sectors;  // the same lines, for the sector that holds a point
  LevelLines leafLines;  // the same lines, for the leaf polygons
  struct Crossing {
    uint32_t lines[2];
    // Where they meet: the meeting of the two lines, or for overlapping
    // lines an end of one that lies on the other.
    bool overlap = false;
    tree::TreeVertex at;  // for an overlap
  };
  std::vector<Crossing> crossings;  // the first kMostCrossings found
  uint64_t crossingPairs = 0;       // all found
  bool crossingsComplete = true;  // false when the pair budget ran out
  // Per line: the first crossing it takes part in (index into crossings),
  // or kNoIndex.
  std::vector<uint32_t> crossingOf;
  // Per line: a sector it bounds that is not closed at one of its ends, or kNoIndex.
  std::vector<uint32_t> unclosedSector;
  uint64_t unclosedSectors = 0;
  uint64_t sameSectorLines = 0;  // two-sided lines with one sector on both sides
  // Twice the area the linedefs enclose, in (1/65536 map unit)^2: the sum
  // over linedef sides of the signed area each side faces.
  __int128 enclosedArea2 = 0;
  CheckBudgets budgets;  // as prepareCheckLevel was given them
};

/// Builds the check's view of `geometry`; `lineCount` is the level's
/// LINEDEFS record count (or TEXTMAP line count), which seg references
/// were checked against.
/// `mapFaults` false leaves the map's own faults and the sector finder out,
/// for countTree.
void prepareCheckLevel(const tree::LevelGeometry& geometry, uint32_t lineCount, CheckLevel* level,
                       bool mapFaults = true, const CheckBudgets& budgets = CheckBudgets{});

/// Findings stored per rule at most; the counts go on beyond.
inline constexpr size_t kMostFindingsPerRule = 1000;

struct TreeCheck {
  std::vector<CheckFinding> findings;   // rule by rule, in the order of the records concerned
  uint64_t ruleCounts[kCheckRuleCount] = {};  // every finding, also those not stored
  CheckCounts counted;
  bool polygonRules = false;  // the rules that need the leaf polygons were run
  std::string polygonProblem;  // why not, when they were asked for
  bool complete = true;        // false: cut short at kCheckBudget
  uint64_t total() const;
};

/// Checks `tree` (one that passed the integrity check; any other is
/// checked as far as its references land, each node and subsector at most
/// once) against `level`.  `glTree`: the GL rules apply.  `polygons`: the
/// rules that need the exact leaf polygons (geometry/leaf_polygons.h) run
/// too; a tree whose polygons cannot be had (too large, a seg naming a line
/// the level lacks) gives polygonProblem instead.  Linear in the tree's
/// size times its depth, and the polygons' cost.
void checkTree(const tree::Tree& tree, bool glTree, const CheckLevel& level, TreeCheck* check,
               bool polygons = true);

/// Only what checkTree counts (its `counted`), without the rules: for
/// `stats`.  `level` may be prepared without its map faults.
void countTree(const tree::Tree& tree, const CheckLevel& level, CheckCounts* counted);

/// An amount in map units, rounded to a double.
double amountValue(const Amount& amount);

/// The allowance of a tree, in raw 16.16 units: 65536 for integer-vertex
/// formats, 2 for the others.
int64_t allowanceOf(tree::TreeFormat format);

}  // namespace varnek::geometry

#endif
