/*
 * Turns the status of a level's two sides into one verdict, tallies verdicts over a run and names
 * the enum values for output. The trees are compared only when neither side is in trouble. A level
 * has to be decided before it is counted, since counting reads the stored verdict and differences.
 */
#include "compare/level_result.h"

namespace varnek::tree {

void decideLevel(LevelResult* result) {
  // Cleared first because the early return below skips diffTrees, and a reused result would keep
  // its old differences.
  result->diff.differences.clear();
  result->diff.steps.clear();
  result->diff.pairsCompared = 0;
  const SideStatus order[] = {SideStatus::Missing, SideStatus::Invalid, SideStatus::Unsupported};
  const Verdict verdicts[] = {Verdict::Missing, Verdict::Invalid, Verdict::Unsupported};
  // The loop runs over statuses, not sides: with side 0 Invalid and side 1 Missing, i = 0 already
  // matches and the verdict is Missing.
  for (int i = 0; i < 3; ++i) {
    if (result->sides[0].status == order[i] || result->sides[1].status == order[i]) {
      result->verdict = verdicts[i];
      return;
    }
  }
  diffTrees(result->sides[0].tree, result->sides[1].tree, &result->diff);
  result->verdict = result->diff.differences.empty() ? Verdict::Same : Verdict::Different;
}

void countLevel(const LevelResult& result, RunSummary* summary) {
  countVerdict(result.verdict, result.diff.differences.size(), summary);
}

void countVerdict(Verdict verdict, uint64_t differences, RunSummary* summary) {
  ++summary->levels;
  // Each enumerator passes exactly one of these tests, so one counter grows along with levels.
  if (verdict == Verdict::Same) ++summary->same;
  if (verdict == Verdict::Different) ++summary->different;
  if (isTrouble(verdict)) ++summary->trouble;
  summary->differences += differences;
}

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Same: return "same";
    case Verdict::Different: return "different";
    case Verdict::Missing: return "missing";
    case Verdict::Invalid: return "invalid";
    case Verdict::Unsupported: return "unsupported";
  }
  // Reached only by a value that is no enumerator.
  return "unknown";
}

const char* sideStatusName(SideStatus status) {
  switch (status) {
    case SideStatus::Ok: return "ok";
    case SideStatus::Missing: return "missing";
    case SideStatus::Invalid: return "invalid";
    case SideStatus::Unsupported: return "unsupported";
  }
  return "unknown";
}

const char* differenceKindName(DifferenceKind kind) {
  switch (kind) {
    case DifferenceKind::Partition: return "partition";
    case DifferenceKind::NodeAgainstLeaf: return "node-against-subsector";
    case DifferenceKind::LeafAgainstNode: return "subsector-against-node";
    case DifferenceKind::ReachedTwice: return "reached-twice";
    case DifferenceKind::BadIndex: return "bad-index";
  }
  return "unknown";
}

}  // namespace varnek::tree
