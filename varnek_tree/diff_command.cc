#include "varnek_tree/diff_command.h"

#include <string>
#include <vector>

#include "compare/level_result.h"
#include "render/json_report.h"
#include "render/out_buffer.h"
#include "render/tree_report.h"
#include "varnek_tree/level_sides.h"
#include "varnek_tree/ordered_jobs.h"
#include "varnek_tree/pairs_file.h"
#include "varnek_tree/progress_bar.h"

namespace varnek::cli {
namespace {

struct OutContext {
  const Io* io;
  ProgressBar* progress;
  bool failed = false;
};

void flushOut(void* raw, const char* data, size_t size) {
  auto* context = static_cast<OutContext*>(raw);
  clearProgress(context->progress);
  if (context->failed || context->io->out == nullptr) return;
  if (!context->io->out(context->io->outContext, data, size)) context->failed = true;
}

// One level in flight: compared on a worker, handed to the report in order.
struct Slot {
  tree::LevelResult result;  // reused, so that its vectors keep their room
  std::string err;           // the level's findings, for standard error
};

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
struct Run {
  const DiffOptions* options;
  const Io* io;
  ProgressBar progress;
  OutContext outContext;
  render::OutBuffer out;
  render::TextStyle style;
  tree::RunSummary summary;
  std::vector<Slot> slots;
  unsigned jobs = 1;
  size_t done = 0;  // levels, over every pair
  bool trouble = false;
};

// Tree lumps to read per thread before a thread of its own pays: starting
// one and faulting in its memory costs about what decoding a few megabytes
// does, and freedoom2.wad against a rebuild (7 MB of tree lumps) ran
// slowest with the most threads: 12 ms on one, 20 on two, 52 on fifteen.
constexpr uint64_t kBytesPerThread = 8u << 20;

// The threads for `names` when --jobs is not given: one per kBytesPerThread
// of the lumps that readLevelData reads on both sides, at most `jobs`.
unsigned threadsFor(const OpenedSet (&sets)[2], const std::vector<std::string>& names, unsigned jobs) {
  using tree::LumpRole;
  constexpr LumpRole kRead[] = {LumpRole::Vertexes, LumpRole::Segs,   LumpRole::SSectors, LumpRole::Nodes,
                                LumpRole::TextMap,  LumpRole::ZNodes, LumpRole::GlVert,   LumpRole::GlSegs,
                                LumpRole::GlSsect,  LumpRole::GlNodes};
  uint64_t bytes = 0;
  for (const OpenedSet& set : sets) {
    for (const std::string& name : names) {
      const tree::LevelRef* level = tree::findLevel(set.levels, name);
      if (level == nullptr) continue;
      for (LumpRole role : kRead) {
        if (level->lump(role).present()) bytes += level->lump(role).entry->size;
      }
    }
  }
  const uint64_t wanted = bytes / kBytesPerThread + 1;
  return wanted < jobs ? static_cast<unsigned>(wanted) : jobs;
}

// Compares the levels of one pair; `pair` is its line in a --pairs file, 0
// for the command line's sets.
void runPair(const PairLine& pair, uint64_t tag, Run* run) {
  const Io& io = *run->io;
  const DiffOptions& options = *run->options;
  std::string err;
  OpenedSet sets[2];
  bool opened = true;
  for (int i = 0; i < 2; ++i) opened = openSet(pair.sets[i], io.syntax, &sets[i], &err) && opened;
  if (!opened) {
    clearProgress(&run->progress);
    writeErr(io, err);
    run->trouble = true;
    return;
  }
  for (OpenedSet& set : sets) indexSet(&set, &err);
  std::vector<std::string> names;
  if (!pickLevels(pair.levels, sets[0].levels, sets[0].set.displayName, &names, &err)) run->trouble = true;
  if (!err.empty()) clearProgress(&run->progress);
  writeErr(io, err);
  const bool json = options.format == ReportFormat::Json;
  if (tag != 0 && !options.quiet && !json) {
    std::string line;
    render::appendPrintable(sets[0].set.displayName, &line);
    line += " against ";
    render::appendPrintable(sets[1].set.displayName, &line);
    run->out.text += line + " (line " + std::to_string(tag) + "):\n";
  }

  auto work = [&](size_t s, size_t k) {
    Slot& slot = run->slots[s];
    slot.result.level = names[k];
    for (int i = 0; i < 2; ++i) readSide(sets[i], names[k], options.trees[i], i, &slot.result.sides[i]);
    tree::decideLevel(&slot.result);
    slot.err.clear();
    render::writeFindingsText(kProgram, slot.result, &slot.err);
  };
  auto emit = [&](size_t s, size_t) {
    Slot& slot = run->slots[s];
    tree::countLevel(slot.result, &run->summary);
    if (!slot.err.empty()) {
      clearProgress(&run->progress);
      writeErr(io, slot.err);
    }
    if (!options.quiet) {
      if (json) {
        render::writeLevelJson(slot.result, &run->out, tag);
      } else {
        render::writeLevelText(slot.result, run->style, &run->out);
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
  runOrdered(names.size(), options.jobs != 0 ? run->jobs : threadsFor(sets, names, run->jobs), work, emit);
}

// The levels a pair will compare, for the progress bar's total.
size_t countLevels(const PairLine& pair, PathSyntax syntax) {
  OpenedSet set;
  std::string ignored;
  if (!openSet(pair.sets[0], syntax, &set, &ignored)) return 0;
  indexSet(&set, &ignored);
  std::vector<std::string> names;
  pickLevels(pair.levels, set.levels, set.set.displayName, &names, &ignored);
  return names.size();
}

}  // namespace

int runDiff(const DiffOptions& options, const Io& io) {
  std::vector<PairLine> pairs;
  if (options.pairs.empty()) {
    PairLine pair;
    pair.sets[0] = options.sets[0];
    pair.sets[1] = options.sets[1];
    pair.levels = options.levels;
    // The command line's sets: a set that does not open ends the run at once.
    std::string err;
    bool opened = true;
    for (int i = 0; i < 2; ++i) {
      OpenedSet set;
      opened = openSet(pair.sets[i], io.syntax, &set, &err) && opened;
    }
    if (!opened) {
      writeErr(io, err);
      return 2;
    }
    pairs.push_back(std::move(pair));
  } else {
    std::string err;
    if (!readPairsFile(options.pairs, &pairs, &err)) {
      writeErr(io, err);
      return 2;
    }
  }

  Run run;
  run.options = &options;
  run.io = &io;
  run.outContext = OutContext{&io, &run.progress};
  run.out.flush = flushOut;
  run.out.context = &run.outContext;
  run.style = render::TextStyle{useColor(options.color, io)};
  run.jobs = options.jobs == 0 ? defaultJobs() : options.jobs;
  run.slots.resize(orderedSlots(run.jobs));
  // The bar's total, worth a second look at the directories only where it shows.
  size_t total = 0;
  if (io.errIsTerminal) {
    for (const PairLine& pair : pairs) total += countLevels(pair, io.syntax);
  }
  startProgress(&run.progress, io, total, steadySeconds());
  for (const PairLine& pair : pairs) runPair(pair, options.pairs.empty() ? 0 : pair.line, &run);

  const bool json = options.format == ReportFormat::Json;
  if (!options.quiet) {
    if (json) {
      render::writeSummaryJson(run.summary, &run.out);
    } else {
      render::writeSummaryText(run.summary, run.style, &run.out);
    }
  }
  render::flushAll(&run.out);
  clearProgress(&run.progress);
  if (run.outContext.failed) {
    writeErr(io, std::string(kProgram) + ": write error on standard output\n");
    return 2;
  }
  if (run.trouble || run.summary.trouble != 0) return 2;
  return run.summary.different != 0 ? 1 : 0;
}

}  // namespace varnek::cli
