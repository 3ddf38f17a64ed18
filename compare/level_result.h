// The result of comparing one level of two WAD sets, as data for the
// renderers: what each side held, the verdict and the differences.
#ifndef VARNEK_COMPARE_LEVEL_RESULT_H
#define VARNEK_COMPARE_LEVEL_RESULT_H

#include <cstdint>
#include <string>

#include "compare/level_regions.h"
#include "compare/tree_diff.h"
#include "tree/tree.h"

namespace varnek::tree {

enum class SideStatus : uint8_t {
  Ok,           // a sound tree (its findings may hold warnings)
  Missing,      // the set has no such level, or the level no tree of that kind
  Invalid,      // the tree is damaged; the findings say where
  Unsupported,  // a node format recognised but not read
};

struct SideResult {
  std::string set;      // the set's display name
  SideStatus status = SideStatus::Missing;
  Tree tree;            // as read; meaningful when status is Ok
  Findings findings;    // errors for a side that is not Ok; warnings for any
};

/// Trouble first: a level with a side that is not Ok has no comparison.
/// When the sides differ in their trouble, Missing is told before Invalid,
/// and Invalid before Unsupported.
enum class Verdict : uint8_t { Same, Different, Missing, Invalid, Unsupported };

struct LevelResult {
  std::string level;  // upper case
  SideResult sides[2];
  Verdict verdict = Verdict::Missing;
  TreeDiff diff;  // empty unless both sides are Ok
  // The comparison by leaves, when asked for (diff --regions) and both
  // sides are Ok; `regionsWanted` says whether it was asked for.
  bool regionsWanted = false;
  LevelRegions regions;
};

/// Sets `result->verdict` from the sides' status and, when both are Ok,
/// compares their trees into `result->diff`.
void decideLevel(LevelResult* result);

/// True for the verdicts that make the exit status 2.
inline bool isTrouble(Verdict verdict) {
  return verdict != Verdict::Same && verdict != Verdict::Different;
}

/// The counts over a run, for the summary.
struct RunSummary {
  uint64_t levels = 0;
  uint64_t same = 0;
  uint64_t different = 0;
  uint64_t trouble = 0;
  uint64_t differences = 0;
  RegionTotals regions;  // over the levels whose leaves were compared
};

void countLevel(const LevelResult& result, RunSummary* summary);
/// The same for a level known by its verdict and its number of differences.
void countVerdict(Verdict verdict, uint64_t differences, RunSummary* summary);

/// "same", "different", "missing", "invalid", "unsupported".
const char* verdictName(Verdict verdict);
/// "ok", "missing", "invalid", "unsupported".
const char* sideStatusName(SideStatus status);
/// "partition", "node-against-subsector", "subsector-against-node",
/// "reached-twice", "bad-index".
const char* differenceKindName(DifferenceKind kind);

}  // namespace varnek::tree

#endif
