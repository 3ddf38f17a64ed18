// The soundness check (geometry/check.h) on hostile trees: a level's tree
// lumps through loadTree, as the level target reads them, then every tree
// that loads (Ok or Invalid) checked against lines made from the input.
// The check must end within its budgets, and its records must hold: every
// index it names lies in the tree or is kNoIndex, no more findings are kept
// per rule than counted, amounts have a denominator.
//
// Input: the level target's (level_fuzzer.cc), then the lines as one chunk
// of 4-byte records (u16 v1, u16 v2 into the own vertices; a record past
// them is left out) and the sides' sectors as one chunk of u16; without
// lines, every two consecutive own vertices make a two-sided line.  The
// level target's seeds serve as this target's.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "geometry/check.h"
#include "tree/level_geometry.h"
#include "tree/load_tree.h"

namespace {

using namespace varnek;
using geometry::kNoIndex;

void checkRecords(const tree::Tree& tree, const geometry::TreeCheck& check) {
  uint64_t kept[geometry::kCheckRuleCount] = {};
  for (const geometry::CheckFinding& finding : check.findings) {
    ++kept[static_cast<size_t>(finding.rule)];
    if (finding.node != kNoIndex && finding.node >= tree.nodes.size()) __builtin_trap();
    if (finding.subsector != kNoIndex && finding.subsector >= tree.subsectors.size()) __builtin_trap();
    if (finding.seg != kNoIndex && finding.seg >= tree.segs.size()) __builtin_trap();
    if (finding.hasAmount && finding.amount.den == 0) __builtin_trap();
  }
  for (size_t k = 0; k < geometry::kCheckRuleCount; ++k) {
    if (kept[k] > check.ruleCounts[k] || kept[k] > geometry::kMostFindingsPerRule) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input(ByteSpan(data, size));
  input.u8();  // the level target's pick byte
  tree::LevelData level;
  fuzz::readLevelInput(input, &level);
  tree::LumpData lines, sectors;
  input.chunk(&lines);
  input.chunk(&sectors);

  tree::LevelGeometry geometry;
  geometry.vertices = level.ownVertices;
  const size_t vertices = geometry.vertices.size();
  if (lines.present) {
    const ByteSpan bytes = lines.span();
    for (size_t k = 0; k + 4 <= bytes.size(); k += 4) {
      const uint32_t v1 = bytes[k] | bytes[k + 1] << 8, v2 = bytes[k + 2] | bytes[k + 3] << 8;
      const uint32_t number = static_cast<uint32_t>(k / 4);
      if (v1 >= vertices || v2 >= vertices) continue;
      geometry.lines.push_back(tree::GeometryLine{v1, v2, true, number, {2 * number, 2 * number + 1}});
    }
    geometry.lineDefCount = static_cast<uint32_t>(bytes.size() / 4);
  } else {
    for (uint32_t k = 0; k + 1 < vertices && k < level.lineCount; ++k) {
      geometry.lines.push_back(tree::GeometryLine{k, k + 1, true, k, {2 * k, 2 * k + 1}});
    }
    geometry.lineDefCount = static_cast<uint32_t>(geometry.lines.size());
  }
  const ByteSpan sectorBytes = sectors.span();
  for (size_t k = 0; k + 2 <= sectorBytes.size(); k += 2) {
    geometry.sideSectors.push_back(static_cast<uint32_t>(sectorBytes[k] | sectorBytes[k + 1] << 8));
  }
  if (!sectors.present) geometry.sideSectors.assign(2 * geometry.lines.size(), 0);

  geometry::CheckLevel checkLevel;
  // A thirty-second of the tools' budgets: the same paths, budget spent
  // included, at a time far inside the fuzzer's timeout.
  const geometry::CheckBudgets budgets{geometry::kCrossingBudget / 32, geometry::kCheckBudget / 32};
  geometry::prepareCheckLevel(geometry, geometry.lineDefCount, &checkLevel, true, budgets);
  for (tree::TreeKind kind : {tree::TreeKind::Normal, tree::TreeKind::Gl}) {
    tree::Tree tree;
    tree::Findings findings;
    const tree::LoadStatus status = tree::loadTree(level, kind, &tree, &findings);
    if (status != tree::LoadStatus::Ok && status != tree::LoadStatus::Invalid) continue;
    geometry::TreeCheck check;
    geometry::checkTree(tree, kind == tree::TreeKind::Gl, checkLevel, &check);
    checkRecords(tree, check);
    geometry::CheckCounts counted;
    geometry::countTree(tree, checkLevel, &counted);
    if (counted.segsOffLineDef != check.counted.segsOffLineDef) __builtin_trap();
  }
  return 0;
}
