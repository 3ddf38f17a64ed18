// The tree layer's steps on the nodes benchmark's trees (bench/node_trees.h),
// in memory: decoding a vanilla tree, its integrity check, and the exact
// walk of two trees.  Each iteration takes all 50 levels in turn, as a run
// does: one level over and over trains the branch predictor on that
// level's own pattern of node directions, and its timings then hide the
// cost of a branch that in a run is a coin toss.  Counters are nodes per
// second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/node_trees.h"
#include "compare/tree_diff.h"
#include "testing/wad_builder.h"
#include "tree/integrity.h"
#include "tree/level_data.h"
#include "tree/vanilla_reader.h"

namespace varnek {
namespace {

constexpr int kLevels = 50;
constexpr uint32_t kNodes = 4095;

// One side of a level as the reader takes it: its lumps and geometry.
tree::LevelData levelData(const testing::TestLevel& level) {
  tree::LevelData data;
  data.segs = {true, level.segs};
  data.ssectors = {true, level.subSectors};
  data.nodes = {true, level.nodes};
  for (size_t at = 0; at + 4 <= level.vertexes.size(); at += 4) {
    const auto coordinate = [&](size_t k) {
      return tree::fixedFromInt(static_cast<int16_t>(level.vertexes[k] | level.vertexes[k + 1] << 8));
    };
    data.ownVertices.push_back({coordinate(at), coordinate(at + 2)});
  }
  data.lineCount = static_cast<uint32_t>(level.lineDefs.size() / 14);
  return data;
}

// The 50 levels of bench/make_inputs' nodes case, both sides, made once.
struct Levels {
  std::vector<tree::LevelData> data[2];
  std::vector<tree::Tree> trees[2];

  Levels() {
    bench::Random random{3};
    for (int k = 0; k < kLevels; ++k) {
      const std::vector<Node> nodes = bench::postOrderTree(kNodes, random);
      data[0].push_back(levelData(testing::TestLevel::withNodes(nodes)));
      data[1].push_back(levelData(testing::TestLevel::withNodes(bench::storedOtherwise(nodes, kNodes + 1, random))));
    }
    for (int side = 0; side < 2; ++side) {
      trees[side].resize(kLevels);
      for (int k = 0; k < kLevels; ++k) {
        tree::Findings findings;
        tree::readVanillaTree(data[side][k], &trees[side][k], &findings);
      }
    }
  }
};

const Levels& levels() {
  static const Levels made;
  return made;
}

void countNodes(benchmark::State& state, int trees) {
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kLevels * trees * kNodes, benchmark::Counter::kIsRate);
}

// state.range(0): 0 for the trees stored children first, 1 for the others.
void BM_TreeDecode(benchmark::State& state) {
  const auto& data = levels().data[state.range(0)];
  tree::Tree tree;
  tree::Findings findings;
  for (auto _ : state) {
    for (const tree::LevelData& level : data) {
      findings.clear();
      benchmark::DoNotOptimize(tree::readVanillaTree(level, &tree, &findings));
    }
  }
  countNodes(state, 1);
}
BENCHMARK(BM_TreeDecode)->Arg(0)->Arg(1);

void BM_TreeIntegrity(benchmark::State& state) {
  const Levels& made = levels();
  const auto& trees = made.trees[state.range(0)];
  const auto& data = made.data[state.range(0)];
  tree::Findings findings;
  for (auto _ : state) {
    for (int k = 0; k < kLevels; ++k) {
      findings.clear();
      tree::checkIntegrity(trees[k], data[k].lineCount, false, &findings);
      if (!findings.empty()) state.SkipWithError("a benchmark tree has a finding");
    }
  }
  countNodes(state, 1);
}
BENCHMARK(BM_TreeIntegrity)->Arg(0)->Arg(1);

void BM_TreeDiff(benchmark::State& state) {
  const Levels& made = levels();
  tree::TreeDiff diff;
  for (auto _ : state) {
    for (int k = 0; k < kLevels; ++k) {
      tree::diffTrees(made.trees[0][k], made.trees[1][k], &diff);
      if (!diff.differences.empty()) state.SkipWithError("the benchmark's trees differ");
    }
  }
  countNodes(state, 1);
}
BENCHMARK(BM_TreeDiff);

}  // namespace
}  // namespace varnek

BENCHMARK_MAIN();
