#include "varnek_tree/stats_command.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "geometry/check.h"
#include "render/out_buffer.h"
#include "render/stats_report.h"
#include "render/tree_report.h"
#include "tree/level_geometry.h"
#include "tree/tree_stats.h"
#include "varnek_tree/batch_run.h"
#include "varnek_tree/level_sides.h"
#include "varnek_tree/option_errors.h"
#include "varnek_tree/ordered_jobs.h"
#include "varnek_tree/pairs_file.h"
#include "varnek_tree/progress_bar.h"
#include "varnek_tree/report_stream.h"

namespace varnek::cli {
namespace {

const option kOptions[] = {
    kTreeEntry, kFormatEntry, kJobsEntry, kPairsEntry, kHelpEntry, kVersionEntry, kEndEntry,
};

struct Slot {
  render::LevelStats stats;
  std::string err;
  bool trouble = false;
};

// Whether the second operand names a level of the first set rather than a set.
bool isLevelOperand(const std::string& operand, const tree::LevelList& levels) {
  LevelSelector selector;
  std::string error;
  if (!parseLevelSelector(operand, &selector, &error)) return false;
  return selector.isRange() || tree::findLevel(levels, selector.first) != nullptr;
}

}  // namespace

ParsedStats parseStatsArguments(int argc, char** argv) {
  ParsedStats parsed;
  StatsOptions& options = parsed.options;
  OptionsParsed ended = parseOptions(argc, argv, ":j:", kOptions, [&](int value, const char* argument) {
    switch (value) {
      case kTreeOption: return takeTreeKinds(kOptions, argument, options.trees);
      case kFormatOption:
        if (std::strcmp(argument, "text") == 0) {
          options.format = StatsFormat::Text;
        } else if (std::strcmp(argument, "json") == 0) {
          options.format = StatsFormat::Json;
        } else if (std::strcmp(argument, "csv") == 0) {
          options.format = StatsFormat::Csv;
        } else {
          return invalidArgumentMessage(kOptions, argument, kFormatOption, "text, json, csv");
        }
        break;
      case 'j': return takeJobs(kOptions, argument, &options.jobs);
      case kPairsOption: options.pairs = argument; break;
    }
    return std::string();
  });
  if (!optionsTaken(ended, &parsed)) return parsed;
  parsed.error = operandsError(options.pairs, argc - ended.operands, 1);
  if (!parsed.error.empty()) return parsed;
  if (options.pairs.empty()) {
    for (int i = ended.operands; i < argc; ++i) options.operands.push_back(argv[i]);
    // Every operand after the first two is a level; the second may be one.
    std::vector<LevelSelector> levels;
    parsed.error = takeLevels(ended.operands + 2, argc, argv, &levels);
    if (!parsed.error.empty()) return parsed;
  }
  parsed.outcome = ParseOutcome::Run;
  return parsed;
}

namespace {

// One batch of levels: one or two sets and the levels asked for.
struct Batch {
  std::vector<std::string> sets;
  std::vector<LevelSelector> levels;
  uint64_t pair = 0;  // the --pairs file's line, or 0
};

// One batch of a chunk, open while the chunk runs.
struct OpenBatch {
  const Batch* batch = nullptr;
  OpenedSet sets[2];
  std::vector<std::string> names;
  bool firstIndexed = false;  // sets[0] indexed already, its warnings in firstWarnings
  std::string firstWarnings;
};

struct Run : BatchRun {
  const StatsOptions* options;
  std::vector<Slot> slots;
  // The command line's sets, opened to tell the operands apart, and then
  // measured as they are.
  std::unique_ptr<OpenBatch> opened;
};

void measureChunk(const std::vector<Batch>& batches, size_t first, size_t count, Run* run) {
  const Io& io = *run->io;
  const StatsOptions& options = *run->options;
  std::vector<std::unique_ptr<OpenBatch>> open;
  struct Item {
    size_t batch;  // in `open`
    size_t level;  // in its names
  };
  std::vector<Item> items;
  for (size_t k = first; k < first + count; ++k) {
    const Batch& batch = batches[k];
    const int setCount = static_cast<int>(batch.sets.size());
    std::unique_ptr<OpenBatch> opened = std::move(run->opened);
    std::string err;
    bool ok = true;
    if (opened == nullptr) {
      opened = std::make_unique<OpenBatch>();
      for (int i = 0; i < setCount; ++i) ok = openSet(batch.sets[i], io.syntax, &opened->sets[i], &err) && ok;
    }
    opened->batch = &batch;
    if (!ok) {
      tellErr(err, run);
      run->trouble = true;
      continue;
    }
    for (int i = 0; i < setCount; ++i) {
      if (i == 0 && opened->firstIndexed) {
        err += opened->firstWarnings;
      } else {
        indexSet(&opened->sets[i], &err);
      }
    }
    if (!pickLevels(batch.levels, opened->sets[0].levels, opened->sets[0].set.displayName, &opened->names, &err)) {
      run->trouble = true;
    }
    tellErr(err, run);
    for (size_t level = 0; level < opened->names.size(); ++level) items.push_back(Item{open.size(), level});
    open.push_back(std::move(opened));
  }

  auto work = [&](size_t s, size_t k) {
    // A side's tree and lines, kept by each thread from level to level:
    // only their measures go into the slot.
    thread_local tree::SideResult read;
    thread_local tree::LevelGeometry level;
    thread_local geometry::CheckLevel lines;
    Slot& slot = run->slots[s];
    const OpenBatch& opened = *open[items[k].batch];
    const std::string& name = opened.names[items[k].level];
    const int setCount = static_cast<int>(opened.batch->sets.size());
    slot.stats.pair = opened.batch->pair;
    slot.stats.level = name;
    slot.stats.sides.resize(setCount);
    slot.err.clear();
    slot.trouble = false;
    for (int i = 0; i < setCount; ++i) {
      readSide(opened.sets[i], name, options.trees[i], &read);
      for (const tree::Finding& finding : read.findings) appendFindingLine(read.set, finding, &slot.err);
      render::StatsSide& side = slot.stats.sides[i];
      side.set = read.set;
      side.status = read.status;
      side.stats = tree::TreeStats{};
      if (side.status == tree::SideStatus::Ok) {
        // The lines tell which of a binary level's own vertices its builder added.
        const tree::LevelRef* ref = tree::findLevel(opened.sets[i].levels, name);
        tree::Findings findings;
        const bool hasLines = ref != nullptr && tree::readLevelGeometry(*ref, &level, &findings);
        side.stats = tree::computeTreeStats(read.tree, hasLines ? &level : nullptr);
        if (hasLines) {
          // What the soundness check counts within its allowance.
          geometry::prepareCheckLevel(level, level.lineDefCount, &lines, false);
          geometry::CheckCounts counted;
          geometry::countTree(read.tree, lines, &counted);
          side.stats.segsOffLineDef = counted.segsOffLineDef;
          side.stats.largestOffLineDef = geometry::amountValue(counted.largestOffLineDef);
          side.stats.leavesOutOfBox = counted.leavesOutOfBox;
          side.stats.largestOutOfBox = geometry::amountValue(counted.largestOutOfBox);
        }
      }
      slot.trouble = slot.trouble || side.status != tree::SideStatus::Ok;
    }
  };
  auto emit = [&](size_t s, size_t k) {
    Slot& slot = run->slots[s];
    const OpenBatch& opened = *open[items[k].batch];
    run->trouble = run->trouble || slot.trouble;
    tellErr(slot.err, run);
    const bool firstOfBatch = items[k].level == 0;
    if (opened.batch->pair != 0 && options.format == StatsFormat::Text && firstOfBatch) {
      if (run->done != 0) run->out.text += '\n';
      appendLineHeader(opened.sets, 2, opened.batch->pair, &run->out.text);
    }
    switch (options.format) {
      case StatsFormat::Text: render::writeStatsText(slot.stats, firstOfBatch, &run->out); break;
      case StatsFormat::Json: render::writeStatsJson(slot.stats, &run->out); break;
      case StatsFormat::Csv: render::writeStatsCsv(slot.stats, &run->out); break;
    }
    levelReported(run);
  };
  runOrdered(items.size(), run->jobs, work, emit);
}

}  // namespace

int runStats(const StatsOptions& options, const Io& io) {
  std::vector<Batch> batches;
  std::unique_ptr<OpenBatch> commandLine;
  if (!options.pairs.empty()) {
    std::vector<PairLine> pairs;
    std::string err;
    if (!readPairsFile(options.pairs, &pairs, &err)) {
      writeErr(io, err);
      return 2;
    }
    for (PairLine& pair : pairs) batches.push_back(Batch{{pair.sets[0], pair.sets[1]}, std::move(pair.levels), pair.line});
  } else {
    // Whether the second operand is a set is told by the first set's levels.
    std::string err;
    commandLine = std::make_unique<OpenBatch>();
    OpenedSet& first = commandLine->sets[0];
    if (!openSet(options.operands[0], io.syntax, &first, &err)) {
      writeErr(io, err);
      return 2;
    }
    indexSet(&first, &commandLine->firstWarnings);
    commandLine->firstIndexed = true;
    Batch batch;
    batch.sets.push_back(options.operands[0]);
    size_t firstLevel = 1;
    if (options.operands.size() >= 2 && !isLevelOperand(options.operands[1], first.levels)) {
      batch.sets.push_back(options.operands[1]);
      firstLevel = 2;
    }
    for (size_t k = firstLevel; k < options.operands.size(); ++k) {
      LevelSelector selector;
      std::string error;
      if (!parseLevelSelector(options.operands[k], &selector, &error)) {
        writeErr(io, std::string(kProgram) + ": " + error + "\n");
        return 2;
      }
      batch.levels.push_back(std::move(selector));
    }
    if (batch.sets.size() == 2) {
      if (!openSet(batch.sets[1], io.syntax, &commandLine->sets[1], &err)) {
        // A mistyped level reads as SET2: say both ways it was taken.
        LevelSelector selector;
        std::string error;
        if (parseLevelSelector(batch.sets[1], &selector, &error)) {
          err += std::string(kProgram) + ": ";
          render::appendPrintable(first.set.displayName, &err);
          err += ": no level " + selector.first + " either\n";
        }
        writeErr(io, err);
        return 2;
      }
    }
    batches.push_back(std::move(batch));
  }

  Run run;
  startBatchRun(io, options.jobs, &run);
  run.options = &options;
  run.slots.resize(orderedSlots(run.jobs));
  run.opened = std::move(commandLine);
  // The bar's total, worth a second look at the directories only where it shows.
  size_t total = 0;
  if (io.errIsTerminal) {
    for (const Batch& batch : batches) total += countPickedLevels(batch.sets[0], batch.levels, io.syntax);
  }
  startProgress(&run.progress, io, total, steadySeconds());
  if (options.format == StatsFormat::Csv) render::writeStatsCsvHeader(!options.pairs.empty(), &run.out);
  for (size_t first = 0; first < batches.size(); first += kLinesAtOnce) {
    measureChunk(batches, first, std::min(kLinesAtOnce, batches.size() - first), &run);
  }
  if (int status = finishBatchRun("measure", &run); status >= 0) return status;
  return run.trouble ? 2 : 0;
}

}  // namespace varnek::cli
