// Two arbitrary NODES arrays in levels whose other lumps are sound, so that
// inputs get past the checks and into the walk: validation, then the
// comparison of the two trees from their roots, whose result and report
// must be those of the plain algorithm over normalized copies
// (testing/reference_walk.h); a difference stops the run.
//
// Input: one flags byte, the first array's record count (16 bits, little
// endian; cut to what the input holds), then 28-byte NODES records, the
// first array's followed by the second's.  Flag bit 0 brings every node
// reference into its array (reference mod node count), which lets the
// fuzzer reach deep trees without first learning the counts, and every
// subsector reference into the level's subsectors.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/bytes.h"
#include "render/output.h"
#include "compare/tree_compare.h"
#include "render/classic_report.h"
#include "tree/classic_level.h"
#include "render/classic_validation.h"
#include "testing/capture.h"
#include "testing/reference_walk.h"

namespace {

using namespace varnek;

constexpr size_t kPrefix = 3;
// Few enough to check quickly; subsector numbers play no part in the walk.
constexpr uint32_t kSubSectors = 256;

std::vector<Node> decodeNodes(const uint8_t* bytes, size_t count, bool fold) {
  std::vector<Node> nodes(count);
  for (size_t i = 0; i < count; ++i) {
    Node& n = nodes[i];
    n = decodeNode(bytes + i * kNodeSize);
    if (!fold) continue;
    for (uint16_t& child : n.child) {
      if ((child & kSubSectorBit) == 0) {
        child = static_cast<uint16_t>(child % count);
      } else {
        child = static_cast<uint16_t>(kSubSectorBit | ((child & 0x7FFF) % kSubSectors));
      }
    }
  }
  return nodes;
}

// One line between two vertices, one sidedef in one sector, one seg and
// kSubSectors subsectors; then the given nodes.
void fillLevel(Level& level, std::vector<Node> nodes) {
  auto setCount = [&](LumpRole role, uint32_t count) {
    LumpSlot& slot = level.slot(role);
    slot.found = true;
    slot.count = count;
    slot.byteSize = count * slot.elementSize;
  };
  LineDef line;
  line.start = 0;
  line.end = 1;
  line.sideDef[0] = 0;
  line.sideDef[1] = 0xFFFF;
  level.lineDefs = {line};
  level.slot(LumpRole::LineDefs).elementSize = kLineDefSize[0];
  setCount(LumpRole::LineDefs, 1);
  level.sideDefs = {SideDef{0}};
  setCount(LumpRole::SideDefs, 1);
  setCount(LumpRole::Vertexes, 2);
  setCount(LumpRole::Sectors, 1);
  level.segs = {Seg{0, 1, 0}};
  setCount(LumpRole::Segs, 1);
  level.subSectors.assign(kSubSectors, SubSector{1, 0});
  setCount(LumpRole::SSectors, kSubSectors);
  setCount(LumpRole::Nodes, static_cast<uint32_t>(nodes.size()));
  level.nodes = std::move(nodes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kPrefix) return 0;
  const bool fold = (data[0] & 1) != 0;
  const size_t records = (size - kPrefix) / kNodeSize;
  const size_t first = std::min<size_t>(readU16(data + 1), records);
  const uint8_t* bytes = data + kPrefix;

  DiscardingOutput sink;
  Output& output = sink.output;
  Level level1(nullptr, "MAP01");
  Level level2(nullptr, "MAP01");
  std::vector<Node> nodes1 = decodeNodes(bytes, first, fold);
  std::vector<Node> nodes2 = decodeNodes(bytes + first * kNodeSize, records - first, fold);
  fillLevel(level1, std::move(nodes1));
  fillLevel(level2, std::move(nodes2));
  if (!classicValid(level1, output) || !classicValid(level2, output)) return 0;

  const int32_t root1 = static_cast<int32_t>(level1.nodes.size()) - 1;
  const int32_t root2 = static_cast<int32_t>(level2.nodes.size()) - 1;
  varnek::testing::CapturedOutput walked, reference;
  const int32_t result = compareSubtrees(level1.nodes, level2.nodes, root1, root2, walked.output);
  const int32_t expected = varnek::testing::referenceCompare(level1.nodes, level2.nodes, root1,
                                                             root2, reference.output);
  if (result != expected || walked.sync().out != reference.sync().out) __builtin_trap();
  return 0;
}
