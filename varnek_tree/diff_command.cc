#include "varnek_tree/diff_command.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/memory.h"
#include "compare/level_result.h"
#include "render/json_report.h"
#include "render/out_buffer.h"
#include "render/tree_report.h"
#include "varnek_tree/batch_run.h"
#include "varnek_tree/diff_side_help.h"
#include "varnek_tree/level_sides.h"
#include "varnek_tree/ordered_jobs.h"
#include "varnek_tree/pair_chunk.h"
#include "varnek_tree/pairs_file.h"
#include "varnek_tree/progress_bar.h"
#include "varnek_tree/report_stream.h"

namespace varnek::cli {
namespace {

// One level in flight: compared on a worker, handed to the report in order.
// A level with few differences is rendered on the worker, and its trees
// stay in the worker's memory for the next level; only a level whose
// report may run long keeps its result here, to be rendered a piece at a
// time as it is written.
struct Slot {
  bool rendered = false;
  std::string text;          // the level's report, when rendered
  tree::Verdict verdict = tree::Verdict::Missing;
  uint64_t differences = 0;
  tree::RegionTotals regions;  // the level's comparison by leaves, for the summary (--regions)
  tree::LevelResult result;  // the level, when not rendered
  std::string err;           // the level's findings, for standard error
};

// The most differences of a level rendered on a worker: a report of about
// a megabyte, held whole until its turn.
constexpr size_t kRenderedDifferences = 4096;

}  // namespace

bool useColor(ColorMode mode, const Io& io) {
  switch (mode) {
    case ColorMode::Always: return true;
    case ColorMode::Never: return false;
    case ColorMode::Auto: return io.outIsTerminal && !io.termIsDumb && !io.noColor;
  }
  return false;
}

namespace {

// The state of one run over one pair or a whole --pairs file.
struct Run : BatchRun {
  const DiffOptions* options;
  render::TextStyle style;
  tree::RunSummary summary;
  std::vector<Slot> slots;
};

// Tree lumps to read per thread before a thread of its own pays: starting
// one and faulting in its memory costs about what decoding a few megabytes
// does, and freedoom2.wad against a rebuild (7 MB of tree lumps) ran
// slowest with the most threads: 12 ms on one, 20 on two, 52 on fifteen.
constexpr uint64_t kBytesPerThread = 8u << 20;

// The same with --regions, whose leaf polygons take about ten times as
// long as the rest: freedoom2 against its glbsp rebuild ran in 97 ms on
// one thread and 40 ms on eight.
constexpr uint64_t kRegionBytesPerThread = 1u << 20;

// What a level costs whatever its size, in tree-lump bytes: its reads,
// look-ups and verdict take about what decoding 4 KiB does (100,000
// one-node levels took 8 us each on one thread, freedoom2's 7 MB 12 ms).
// Without it 100,000 one-node levels would get three threads, and run no
// faster than on one.
constexpr uint64_t kLevelBytes = 4u << 10;

// The bytes of the lumps that readLevelData reads of level `name` in both
// sets of `pair`.
uint64_t levelBytes(const OpenPair& pair, const std::string& name) {
  using tree::LumpRole;
  constexpr LumpRole kRead[] = {LumpRole::Vertexes, LumpRole::Segs,   LumpRole::SSectors, LumpRole::Nodes,
                                LumpRole::TextMap,  LumpRole::ZNodes, LumpRole::GlVert,   LumpRole::GlSegs,
                                LumpRole::GlSsect,  LumpRole::GlNodes};
  uint64_t bytes = 0;
  for (const OpenedSet& set : pair.sets) {
    const tree::LevelRef* level = tree::findLevel(set.levels, name);
    if (level == nullptr) continue;
    for (LumpRole role : kRead) {
      if (level->lump(role).present()) bytes += level->lump(role).entry->size;
    }
  }
  return bytes;
}

// The threads for the chunk's levels when --jobs is not given: one per
// kBytesPerThread of the lumps that readLevelData reads on both sides
// (`bytes`, per level) and kLevelBytes a level, at most `jobs`.
unsigned threadsFor(const std::vector<uint64_t>& bytes, unsigned jobs, bool regions) {
  uint64_t total = 0;
  for (uint64_t levelTotal : bytes) total += levelTotal + kLevelBytes;
  const uint64_t wanted = total / (regions ? kRegionBytesPerThread : kBytesPerThread) + 1;
  return wanted < jobs ? static_cast<unsigned>(wanted) : jobs;
}

// One side of a level's comparison by leaves: its lines read, its
// polygons computed and measured, in memory the calling thread keeps.  A
// side whose lines do not read gets no polygons, and its status says why.
void sideLeaves(const OpenedSet& set, const tree::LevelResult& result, int i, geometry::LeafPolygons* polygons) {
  thread_local geometry::LevelLines lines;
  tree::Findings findings;  // the level's lines read again: their warnings are told already
  if (!readSideLines(set, result.level, &lines, &findings)) lines = geometry::LevelLines{};
  geometry::computeLeafPolygons(result.sides[i].tree, lines, polygons);
}

// Subsectors of both trees together from which a level's second tree goes
// to a helper thread: below it, handing over costs about what it saves.
// The largest levels, last to finish, are what the run waits for: with
// helpers, freedoom2 zdbsp against glbsp went from 33.8 to 27.6 ms.
constexpr size_t kSplitLeaves = 1024;

// The comparison by leaves of a level whose trees were read; without both
// trees there is nothing to compare.  A large level's second tree is cut
// on a helper while this thread cuts the first.
void compareLevelRegions(const OpenedSet (&sets)[2], SideHelpers* helpers, tree::LevelResult* result) {
  thread_local geometry::LeafPolygons kept[2];
  // This thread's polygons, also where a helper fills them in: a helper
  // naming `kept` would name its own.
  geometry::LeafPolygons* polygons = kept;
  result->regions = tree::LevelRegions{};
  if (tree::isTrouble(result->verdict)) return;
  auto side = [&](int i) {
    sideLeaves(sets[i], *result, i, &polygons[i]);
    tree::measureLeaves(result->sides[i].tree, polygons[i], &result->regions.trees[i]);
  };
  const std::function<void()> first = [&] { side(0); }, second = [&] { side(1); };
  if (result->sides[0].tree.subsectors.size() + result->sides[1].tree.subsectors.size() < kSplitLeaves) {
    first();
    second();
    tree::compareMeasuredRegions(result->sides[0].tree, polygons[0], result->sides[1].tree, polygons[1],
                                 &result->regions);
    return;
  }
  helpers->runBoth(first, second);
  const tree::RunBoth both = [&](const std::function<void()>& a, const std::function<void()>& b) {
    helpers->runBoth(a, b);
  };
  tree::compareMeasuredRegions(result->sides[0].tree, polygons[0], result->sides[1].tree, polygons[1],
                               &result->regions, both);
}

// Compares the levels of a chunk.
void compareChunk(const Chunk& chunk, Run* run) {
  const Io& io = *run->io;
  const DiffOptions& options = *run->options;
  const std::vector<std::unique_ptr<OpenPair>>& open = chunk.open;
  const std::vector<ChunkItem>& items = chunk.items;
  const bool json = options.format == ReportFormat::Json;

  auto renderLevel = [&](const tree::LevelResult& result, uint64_t tag, render::OutBuffer* out) {
    if (json) {
      render::writeLevelJson(result, out, tag);
    } else {
      render::writeLevelText(result, run->style, out);
    }
  };
  // The tree-lump bytes of each level, which the thread count and the
  // order of starts go by.
  std::vector<uint64_t> bytes;
  if (options.jobs == 0 || options.regions) {
    bytes.reserve(items.size());
    for (const ChunkItem& item : items) {
      bytes.push_back(levelBytes(*open[item.pair], open[item.pair]->names[item.level]));
    }
  }
  const unsigned workers = options.jobs != 0 ? run->jobs : threadsFor(bytes, run->jobs, options.regions);
  // The threads that --jobs allows beyond the workers help with large
  // levels' second trees; a worker waits on at most one at a time, so more
  // helpers than workers (a run of one small level) would only be started.
  const unsigned spare = std::min(run->jobs - workers, workers);
  SideHelpers helpers(options.regions && items.size() != 0 ? spare : 0);
  auto work = [&](size_t s, size_t k) {
    // The trees and the walk's records of a level, kept by each thread:
    // fresh memory's page faults were a third of a run on four threads.
    thread_local tree::LevelResult kept;
    Slot& slot = run->slots[s];
    const OpenPair& pair = *open[items[k].pair];
    const std::string& name = pair.names[items[k].level];
    tree::LevelResult& result = kept;
    result.level = name;
    for (int i = 0; i < 2; ++i) readSide(pair.sets[i], name, options.trees[i], &result.sides[i]);
    tree::decideLevel(&result);
    result.regionsWanted = options.regions;
    if (options.regions) compareLevelRegions(pair.sets, &helpers, &result);
    slot.err.clear();
    render::writeFindingsText(kProgram, result, &slot.err);
    slot.verdict = result.verdict;
    slot.differences = result.diff.differences.size();
    slot.rendered = slot.differences <= kRenderedDifferences;
    tree::clearRegionTotals(&slot.regions);
    tree::countRegions(result.regions, &slot.regions);
    if (!slot.rendered) {
      std::swap(slot.result, result);
    } else if (!options.quiet) {
      render::OutBuffer out;  // no flush: it all stays in the text
      out.text.swap(slot.text);
      out.text.clear();
      renderLevel(result, pair.tag, &out);
      out.text.swap(slot.text);
    }
  };
  auto emit = [&](size_t s, size_t k) {
    Slot& slot = run->slots[s];
    const OpenPair& pair = *open[items[k].pair];
    tree::countVerdict(slot.verdict, slot.differences, &run->summary);
    tree::addRegionTotals(slot.regions, &run->summary.regions);
    tellErr(slot.err, run);
    if (!options.quiet) {
      if (pair.tag != 0 && !json && items[k].level == 0) appendLineHeader(pair.sets, 2, pair.tag, &run->out.text);
      if (slot.rendered) {
        run->out.text += slot.text;
      } else {
        renderLevel(slot.result, pair.tag, &run->out);
      }
      // On a terminal each level shows as soon as it is done; otherwise the
      // report leaves in large pieces.
      if (io.outIsTerminal) {
        render::flushAll(&run->out);
      } else {
        render::mayFlush(&run->out);
      }
    }
    showProgress(&run->progress, ++run->done, steadySeconds());
  };
  // The leaves of the largest levels take longest: started first, they
  // hold up the end of the run less (freedoom2, zdbsp against glbsp,
  // medians of two hyperfine runs: 23.7 to 22.7 ms and 22.6 to 22.1).
  runOrdered(items.size(), workers, work, emit, options.regions ? bytes : std::vector<uint64_t>());
}

}  // namespace

int runDiff(const DiffOptions& options, const Io& io) {
  // The polygons of each level take and free memory on every thread:
  // keeping it took diff --regions of freedoom2 (zdbsp against glbsp) from
  // 39.0 to 30.6 ms (medians, one hyperfine run).
  if (options.regions) keepFreedMemory();
  Run run;
  std::vector<PairLine> pairs;
  if (!pairsOfRun(options.sets, options.levels, options.pairs, io, &pairs, &run.opened)) return 2;
  startBatchRun(io, options.jobs, &run);
  run.options = &options;
  run.style = render::TextStyle{useColor(options.color, io)};
  run.summary.regions.wanted = options.regions;
  run.slots.resize(orderedSlots(run.jobs));
  startBar(pairs, &run);
  runChunks(pairs, !options.pairs.empty(), 2, &run, [&](const Chunk& chunk) { compareChunk(chunk, &run); });

  const bool json = options.format == ReportFormat::Json;
  if (!options.quiet) {
    if (json) {
      render::writeSummaryJson(run.summary, &run.out);
    } else {
      render::writeSummaryText(run.summary, run.style, &run.out);
    }
  }
  run.trouble = run.trouble || run.summary.trouble != 0;
  return finishBatchRun("compare", run.summary.different != 0, &run);
}

}  // namespace varnek::cli
