// One level from end to end, step by step: loading it from a WAD,
// validating it, normalizing its nodes, walking two trees, and the whole
// compareLevel.  Counters are nodes per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/node_trees.h"
#include "driver/compare_level.h"
#include "compare/normalize.h"
#include "compare/tree_compare.h"
#include "render/classic_report.h"
#include "tree/classic_level.h"
#include "render/classic_validation.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "wad/wad_stack.h"

namespace varnek {
namespace {

using testing::TempDir;
using testing::WadBuilder;

// A complete tree of `count` nodes (2^d - 1), root last.  Heap position h
// is stored at count - 1 - h; its children are 2h + 1 and 2h + 2, or
// subsectors below the last row.  `stretch` lengthens every direction and
// reverses every other one, as another builder might store the same lines.
std::vector<Node> completeTree(int32_t count, int16_t stretch) {
  std::vector<Node> nodes(count);
  int32_t leaves = 0;
  for (int32_t h = count - 1; h >= 0; --h) {
    auto child = [&](int32_t c) -> uint16_t {
      if (c < count) return static_cast<uint16_t>(count - 1 - c);
      return testing::leaf(static_cast<uint16_t>(leaves++));
    };
    const uint16_t right = child(2 * h + 1);
    const uint16_t left = child(2 * h + 2);
    const int16_t dx = static_cast<int16_t>(1 + h % 7);
    const int16_t dy = static_cast<int16_t>(h % 5 - 2);
    Node node = testing::makeNode(static_cast<int16_t>(h % 4000), static_cast<int16_t>(h % 3000),
                                  dx, dy, right, left);
    node.dx = static_cast<int16_t>(node.dx * stretch);
    node.dy = static_cast<int16_t>(node.dy * stretch);
    if (h % 2 == 1) {
      node.dx = static_cast<int16_t>(-node.dx);
      node.dy = static_cast<int16_t>(-node.dy);
      std::swap(node.child[0], node.child[1]);
    }
    nodes[count - 1 - h] = node;
  }
  return nodes;
}

int32_t treeSize(const benchmark::State& state) {
  return static_cast<int32_t>(state.range(0)) - 1;
}

struct LevelInputs {
  TempDir dir;
  std::string first;
  std::string second;
  explicit LevelInputs(int32_t count) {
    WadBuilder a("PWAD");
    WadBuilder b("PWAD");
    testing::TestLevel::withNodes(completeTree(count, 1)).addTo(a, "MAP01");
    testing::TestLevel::withNodes(completeTree(count, 3)).addTo(b, "MAP01");
    first = dir.write("a.wad", a);
    second = dir.write("b.wad", b);
  }
};

constexpr int64_t kSmallest = 1 << 10;
constexpr int64_t kLargest = 1 << 15;

void BM_LevelLoad(benchmark::State& state) {
  LevelInputs inputs(treeSize(state));
  WadFile wad(inputs.first);
  for (auto _ : state) {
    Level level(&wad, "MAP01");
    benchmark::DoNotOptimize(level.nodes.data());
  }
  state.SetItemsProcessed(state.iterations() * treeSize(state));
}
BENCHMARK(BM_LevelLoad)->RangeMultiplier(2)->Range(kSmallest, kLargest);

void BM_Validate(benchmark::State& state) {
  LevelInputs inputs(treeSize(state));
  DiscardingOutput sink;
  WadFile wad(inputs.first);
  Level level(&wad, "MAP01");
  for (auto _ : state) {
    if (!classicValid(level, sink.output)) state.SkipWithError("the level is not valid");
  }
  state.SetItemsProcessed(state.iterations() * treeSize(state));
}
BENCHMARK(BM_Validate)->RangeMultiplier(2)->Range(kSmallest, kLargest);

void BM_Normalize(benchmark::State& state) {
  const std::vector<Node> stored = completeTree(treeSize(state), 3);
  std::vector<Node> nodes;
  for (auto _ : state) {
    state.PauseTiming();
    nodes = stored;
    state.ResumeTiming();
    normalizePartitions(static_cast<int32_t>(nodes.size()), nodes.data());
    benchmark::DoNotOptimize(nodes.data());
  }
  state.SetItemsProcessed(state.iterations() * treeSize(state));
}
BENCHMARK(BM_Normalize)->RangeMultiplier(2)->Range(kSmallest, kLargest);

// The same tree with every node but the root (last) at another place, as
// another builder's order would put them: each node is then a cache miss
// for a walk that follows the references.
std::vector<Node> storedElsewhere(const std::vector<Node>& tree) {
  const uint32_t count = static_cast<uint32_t>(tree.size());
  std::vector<uint32_t> place(count);
  for (uint32_t i = 0; i < count; ++i) place[i] = i;
  bench::Random random{20260101};
  for (uint32_t i = count - 1; i > 1; --i) std::swap(place[i - 1], place[random.below(i)]);
  std::vector<Node> moved(count);
  for (uint32_t i = 0; i < count; ++i) {
    Node node = tree[i];
    for (uint16_t& child : node.child) {
      if ((child & kSubSectorBit) == 0) child = static_cast<uint16_t>(place[child]);
    }
    moved[place[i]] = node;
  }
  return moved;
}

// The walk takes the nodes as stored: b's directions are three times as
// long as a's, and with a second argument of 1 its nodes are stored in
// another order.
void BM_Walk(benchmark::State& state) {
  const std::vector<Node> a = completeTree(treeSize(state), 1);
  const std::vector<Node> stretched = completeTree(treeSize(state), 3);
  const std::vector<Node> b = state.range(1) != 0 ? storedElsewhere(stretched) : stretched;
  DiscardingOutput sink;
  const int32_t root = treeSize(state) - 1;
  for (auto _ : state) {
    if (compareSubtrees(a, b, root, root, sink.output) != 0) {
      state.SkipWithError("the trees differ");
    }
  }
  state.SetItemsProcessed(state.iterations() * treeSize(state));
}
BENCHMARK(BM_Walk)->ArgsProduct({benchmark::CreateRange(kSmallest, kLargest, 2), {0, 1}});

void BM_CompareLevel(benchmark::State& state) {
  LevelInputs inputs(treeSize(state));
  ConsoleOutput quiet(Sink{}, Sink{}, Sink{}, StatusHooks{});
  auto wad1 = std::make_unique<WadFile>(inputs.first);
  auto wad2 = std::make_unique<WadFile>(inputs.second);
  WadStack stack1;
  WadStack stack2;
  stack1.add(wad1);
  stack2.add(wad2);
  for (auto _ : state) {
    if (compareLevel(stack1, stack2, "MAP01", quiet) != 0) {
      state.SkipWithError("the levels differ");
    }
  }
  state.SetItemsProcessed(state.iterations() * treeSize(state));
}
BENCHMARK(BM_CompareLevel)->RangeMultiplier(2)->Range(kSmallest, kLargest);

}  // namespace
}  // namespace varnek
