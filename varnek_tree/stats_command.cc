#include "varnek_tree/stats_command.h"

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
#include "varnek_tree/pair_chunk.h"
#include "varnek_tree/pairs_file.h"
#include "varnek_tree/progress_bar.h"
#include "varnek_tree/report_stream.h"

namespace varnek::cli {
namespace {

const option kOptions[] = {
    kTreeEntry, kFormatEntry, kJobsEntry, kPairsEntry, kHelpEntry, kVersionEntry, kEndEntry,
};

// One level in flight: measured and rendered on a worker, so that the
// calling thread, which hands the levels over in order, only appends.
struct Slot {
  render::LevelStats stats;
  std::string text;  // the level's report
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

struct Run : BatchRun {
  const StatsOptions* options;
  int setCount = 2;  // sets measured side by side: one or two
  std::vector<Slot> slots;
};

// The command line's one line: SET, then SET2 unless the second operand is
// a level of SET (a range, or a name SET holds), then the LEVELs.  SET is
// opened and indexed to tell, and SET2 opened, into `opened`.  False, with
// the messages written, when a set does not open.
bool lineOfOperands(const std::vector<std::string>& operands, const Io& io, PairLine* line,
                     std::unique_ptr<OpenPair>* opened, int* setCount) {
  std::string err;
  *opened = std::make_unique<OpenPair>();
  OpenedSet& first = (*opened)->sets[0];
  if (!openSet(operands[0], io.syntax, &first, &err)) {
    writeErr(io, err);
    return false;
  }
  indexSet(&first, &(*opened)->firstWarnings);
  (*opened)->firstIndexed = true;
  line->sets[0] = operands[0];
  *setCount = operands.size() >= 2 && !isLevelOperand(operands[1], first.levels) ? 2 : 1;
  for (size_t k = *setCount; k < operands.size(); ++k) {
    LevelSelector selector;
    std::string error;
    if (!parseLevelSelector(operands[k], &selector, &error)) {
      writeErr(io, std::string(kProgram) + ": " + error + "\n");
      return false;
    }
    line->levels.push_back(std::move(selector));
  }
  if (*setCount == 1) return true;
  line->sets[1] = operands[1];
  if (openSet(line->sets[1], io.syntax, &(*opened)->sets[1], &err)) return true;
  // A mistyped level reads as SET2: say both ways it was taken.
  LevelSelector selector;
  std::string error;
  if (parseLevelSelector(line->sets[1], &selector, &error)) {
    err += std::string(kProgram) + ": ";
    render::appendPrintable(first.set.displayName, &err);
    err += ": no level " + selector.first + " either\n";
  }
  writeErr(io, err);
  return false;
}

// Measures the levels of a chunk.
void measureChunk(const Chunk& chunk, Run* run) {
  const StatsOptions& options = *run->options;
  const int setCount = run->setCount;
  const std::vector<std::unique_ptr<OpenPair>>& open = chunk.open;
  const std::vector<ChunkItem>& items = chunk.items;

  auto work = [&](size_t s, size_t k) {
    // A side's tree and lines, kept by each thread from level to level:
    // only their measures go into the slot.
    thread_local tree::SideResult read;
    thread_local tree::LevelGeometry level;
    thread_local geometry::CheckLevel lines;
    Slot& slot = run->slots[s];
    const OpenPair& opened = *open[items[k].pair];
    const std::string& name = opened.names[items[k].level];
    slot.stats.pair = opened.tag;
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
    render::OutBuffer out;  // no flush: it all stays in the text
    out.text.swap(slot.text);
    out.text.clear();
    switch (options.format) {
      case StatsFormat::Text: render::writeStatsText(slot.stats, items[k].level == 0, &out); break;
      case StatsFormat::Json: render::writeStatsJson(slot.stats, &out); break;
      case StatsFormat::Csv: render::writeStatsCsv(slot.stats, &out); break;
    }
    out.text.swap(slot.text);
  };
  auto emit = [&](size_t s, size_t k) {
    Slot& slot = run->slots[s];
    const OpenPair& opened = *open[items[k].pair];
    run->trouble = run->trouble || slot.trouble;
    tellErr(slot.err, run);
    if (opened.tag != 0 && options.format == StatsFormat::Text && items[k].level == 0) {
      if (run->done != 0) run->out.text += '\n';
      appendLineHeader(opened.sets, 2, opened.tag, &run->out.text);
    }
    run->out.text += slot.text;
    render::mayFlush(&run->out);
    levelReported(run);
  };
  runOrdered(items.size(), run->jobs, work, emit);
}

}  // namespace

int runStats(const StatsOptions& options, const Io& io) {
  Run run;
  std::vector<PairLine> lines;
  if (!options.pairs.empty()) {
    const std::string none[2];
    if (!pairsOfRun(none, {}, options.pairs, io, &lines, &run.opened)) return 2;
  } else {
    PairLine line;
    if (!lineOfOperands(options.operands, io, &line, &run.opened, &run.setCount)) return 2;
    lines.push_back(std::move(line));
  }
  startBatchRun(io, options.jobs, &run);
  run.options = &options;
  run.slots.resize(orderedSlots(run.jobs));
  startBar(lines, &run);
  if (options.format == StatsFormat::Csv) render::writeStatsCsvHeader(!options.pairs.empty(), &run.out);
  runChunks(lines, !options.pairs.empty(), run.setCount, &run, [&](const Chunk& chunk) { measureChunk(chunk, &run); });
  return finishBatchRun("measure", false, &run);
}

}  // namespace varnek::cli
