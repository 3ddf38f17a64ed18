// Name lookups and merging: the first-match lookups of a WAD's directory and
// of a stack's merged directory, the merge of a patch WAD over a main WAD,
// and the style inference over a SECTORS lump.  Counters are entries (or
// sector records) per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "wad/wad_file.h"
#include "wad/wad_stack.h"

namespace varnek {
namespace {

using testing::Bytes;
using testing::TempDir;
using testing::WadBuilder;

std::string lumpName(char prefix, int64_t i) {
  char name[9];
  std::snprintf(name, sizeof name, "%c%06X", prefix, static_cast<unsigned>(i & 0xFFFFFF));
  return name;
}

// A main WAD of `count` plain lumps and one level, and a patch WAD of as
// many lumps, every other one replacing a lump of the main WAD.
struct MergeInputs {
  TempDir dir;
  std::string base;
  std::string patch;
  explicit MergeInputs(int64_t count) {
    WadBuilder iwad("IWAD");
    WadBuilder pwad("PWAD");
    testing::TestLevel level = testing::TestLevel::withNodes(
        {testing::makeNode(0, 0, 0, 64, testing::leaf(0), testing::leaf(1)),
         testing::makeNode(64, 0, 0, 128, testing::leaf(2), 0)});
    level.addTo(iwad, "MAP01");
    level.addTo(pwad, "MAP01");
    for (int64_t i = 0; i < count; ++i) {
      iwad.lump(lumpName('B', i));
      pwad.lump(i % 2 == 1 ? lumpName('B', (i * 7919) % count) : lumpName('P', i));
    }
    base = dir.write("base.wad", iwad);
    patch = dir.write("patch.wad", pwad);
  }
};

void BM_WadFileOpen(benchmark::State& state) {
  MergeInputs inputs(state.range(0));
  for (auto _ : state) {
    WadFile wad(inputs.base);
    benchmark::DoNotOptimize(wad.directory.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WadFileOpen)->RangeMultiplier(8)->Range(1 << 10, 1 << 19);

void BM_MergePatchOverMain(benchmark::State& state) {
  MergeInputs inputs(state.range(0));
  std::unique_ptr<WadStack> stack;
  for (auto _ : state) {
    state.PauseTiming();
    stack = std::make_unique<WadStack>();
    auto base = std::make_unique<WadFile>(inputs.base);
    auto patch = std::make_unique<WadFile>(inputs.patch);
    state.ResumeTiming();
    stack->add(base);
    stack->add(patch);
    benchmark::DoNotOptimize(stack->items.data());
  }
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(BM_MergePatchOverMain)->RangeMultiplier(8)->Range(1 << 10, 1 << 19);

void BM_FindItem(benchmark::State& state) {
  MergeInputs inputs(state.range(0));
  auto base = std::make_unique<WadFile>(inputs.base);
  auto patch = std::make_unique<WadFile>(inputs.patch);
  WadStack stack;
  stack.add(base);
  stack.add(patch);
  // Hits and misses alternate, over names made before the timing: the
  // lookup is timed, not the formatting of a name.
  std::vector<std::string> names;
  for (int64_t i = 0; i < 4096; ++i) {
    names.push_back(lumpName(i % 2 == 0 ? 'B' : 'Q', (i * 7919) % state.range(0)));
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(findItem(stack, names[i % names.size()].c_str()));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindItem)->RangeMultiplier(8)->Range(1 << 10, 1 << 19);

// The lookups the program makes in a WAD's own directory: level markers
// (MAP01 is there, the others are not) and the marker lumps.
void BM_FindFirst(benchmark::State& state) {
  MergeInputs inputs(state.range(0));
  WadFile wad(inputs.base);
  const char* names[] = {"MAP01", "MAP02", "E1M1", "SECTORS", "BEHAVIOR", "SHT2A0"};
  int64_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(wad.findFirst(names[i % 6]));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindFirst)->RangeMultiplier(8)->Range(1 << 10, 1 << 19);

// A Heretic stack of 1,000 flats and a patch WAD whose SECTORS lump of
// range(0) records names only those flats: every record is looked up twice.
void BM_StyleInference(benchmark::State& state) {
  TempDir dir;
  WadBuilder iwad("IWAD");
  iwad.lump("M_HTIC");
  for (int i = 0; i < 1000; ++i) iwad.lump(lumpName('F', i));
  WadBuilder pwad("PWAD");
  testing::TestLevel level = testing::TestLevel::withNodes(
      {testing::makeNode(0, 0, 0, 64, testing::leaf(0), testing::leaf(1)),
       testing::makeNode(64, 0, 0, 128, testing::leaf(2), 0)});
  level.sectors.clear();
  for (int64_t i = 0; i < state.range(0); ++i) {
    Bytes one = testing::encodeSectors(1, lumpName('F', (i * 31) % 1000),
                                       lumpName('F', (i * 17) % 1000));
    level.sectors.insert(level.sectors.end(), one.begin(), one.end());
  }
  level.addTo(pwad, "E1M1");
  const std::string base = dir.write("heretic.wad", iwad);
  const std::string patch = dir.write("sectors.wad", pwad);
  std::unique_ptr<WadStack> stack;
  for (auto _ : state) {
    state.PauseTiming();
    stack = std::make_unique<WadStack>();
    auto main = std::make_unique<WadFile>(base);
    auto extra = std::make_unique<WadFile>(patch);
    stack->add(main);
    state.ResumeTiming();
    if (!stack->add(extra)) state.SkipWithError("the patch WAD was refused");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StyleInference)->RangeMultiplier(8)->Range(1 << 12, 1 << 19);

}  // namespace
}  // namespace varnek
