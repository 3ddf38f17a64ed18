#include "varnek_tree/stats_command.h"

#include <getopt.h>

#include <cstring>

#include "render/out_buffer.h"
#include "render/stats_report.h"
#include "render/tree_report.h"
#include "tree/level_geometry.h"
#include "tree/tree_stats.h"
#include "varnek_tree/level_sides.h"
#include "varnek_tree/ordered_jobs.h"
#include "varnek_tree/progress_bar.h"

namespace varnek::cli {
namespace {

enum LongOnly : int { kTree = 256, kFormat, kHelp, kVersion };

const option kOptions[] = {
    {"tree", required_argument, nullptr, kTree},
    {"format", required_argument, nullptr, kFormat},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

const char* longName(int value) {
  for (const option& entry : kOptions) {
    if (entry.name != nullptr && entry.val == value) return entry.name;
  }
  return "?";
}

ParsedStats usageError(std::string message) {
  ParsedStats result;
  result.error = std::move(message);
  return result;
}

ParsedStats invalidArgument(const char* value, int option, const char* valid) {
  return usageError(std::string("invalid argument '") + value + "' for '--" + longName(option) +
                    "' (valid: " + valid + ")");
}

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

struct Slot {
  render::LevelStats stats;
  tree::SideResult side;  // reused for each side: only its measures are kept
  tree::LevelGeometry level;
  std::string err;
  bool trouble = false;
};

// Whether the second operand names a level of the first set rather than a set.
bool isLevelOperand(const std::string& operand, const std::vector<tree::LevelRef>& levels) {
  LevelSelector selector;
  std::string error;
  if (!parseLevelSelector(operand, &selector, &error)) return false;
  return selector.isRange() || tree::findLevel(levels, selector.first) != nullptr;
}

}  // namespace

ParsedStats parseStatsArguments(int argc, char** argv) {
  ParsedStats parsed;
  StatsOptions& options = parsed.options;
  optind = 0;  // GNU getopt starts afresh
  opterr = 0;
  for (;;) {
    int value = getopt_long(argc, argv, ":j:", kOptions, nullptr);
    if (value == -1) break;
    switch (value) {
      case kTree:
        if (!parseTreeKinds(optarg, options.trees)) {
          return invalidArgument(optarg, kTree, "normal, gl, normal,gl, gl,normal");
        }
        break;
      case kFormat:
        if (std::strcmp(optarg, "text") == 0) {
          options.format = StatsFormat::Text;
        } else if (std::strcmp(optarg, "json") == 0) {
          options.format = StatsFormat::Json;
        } else if (std::strcmp(optarg, "csv") == 0) {
          options.format = StatsFormat::Csv;
        } else {
          return invalidArgument(optarg, kFormat, "text, json, csv");
        }
        break;
      case 'j':
        if (!parseJobs(optarg, &options.jobs)) return invalidArgument(optarg, 'j', "1 to 256");
        break;
      case kHelp: parsed.outcome = ParseOutcome::Help; return parsed;
      case kVersion: parsed.outcome = ParseOutcome::Version; return parsed;
      case ':':
        return usageError(std::string("option '--") + longName(optopt) + "' requires an argument");
      default:
        if (optopt == 0) {
          const char* argument = optind - 1 >= 1 && optind - 1 < argc ? argv[optind - 1] : "";
          return usageError(std::string("unrecognized option '") + argument + "'");
        }
        if (optopt >= kTree) {
          return usageError(std::string("option '--") + longName(optopt) + "' doesn't allow an argument");
        }
        return usageError(std::string("invalid option -- '") + static_cast<char>(optopt) + "'");
    }
  }
  if (optind >= argc) return usageError("missing SET");
  for (int i = optind; i < argc; ++i) options.operands.push_back(argv[i]);
  // Every operand after the first two is a level; the second may be one.
  for (size_t k = 2; k < options.operands.size(); ++k) {
    LevelSelector selector;
    std::string error;
    if (!parseLevelSelector(options.operands[k], &selector, &error)) return usageError(error);
  }
  parsed.outcome = ParseOutcome::Run;
  return parsed;
}

int runStats(const StatsOptions& options, const Io& io) {
  std::string err;
  OpenedSet sets[2];
  if (!openSet(options.operands[0], io.syntax, &sets[0], &err)) {
    writeErr(io, err);
    return 2;
  }
  indexSet(&sets[0], &err);
  size_t firstLevel = 1;
  int setCount = 1;
  if (options.operands.size() >= 2 && !isLevelOperand(options.operands[1], sets[0].levels)) {
    if (!openSet(options.operands[1], io.syntax, &sets[1], &err)) {
      writeErr(io, err);
      return 2;
    }
    indexSet(&sets[1], &err);
    firstLevel = 2;
    setCount = 2;
  }
  std::vector<LevelSelector> selectors;
  for (size_t k = firstLevel; k < options.operands.size(); ++k) {
    LevelSelector selector;
    std::string error;
    if (!parseLevelSelector(options.operands[k], &selector, &error)) {
      writeErr(io, err + kProgram + ": " + error + "\n");
      return 2;
    }
    selectors.push_back(std::move(selector));
  }
  std::vector<std::string> names;
  bool trouble = !pickLevels(selectors, sets[0].levels, sets[0].set.displayName, &names, &err);
  writeErr(io, err);

  ProgressBar progress;
  startProgress(&progress, io, names.size(), steadySeconds());
  OutContext outContext{&io, &progress};
  render::OutBuffer out;
  out.flush = flushOut;
  out.context = &outContext;

  const unsigned jobs = options.jobs == 0 ? defaultJobs() : options.jobs;
  std::vector<Slot> slots(orderedSlots(jobs));
  auto work = [&](size_t s, size_t k) {
    Slot& slot = slots[s];
    slot.stats.level = names[k];
    slot.stats.sides.resize(setCount);
    slot.err.clear();
    slot.trouble = false;
    for (int i = 0; i < setCount; ++i) {
      readSide(sets[i], names[k], options.trees[i], &slot.side);
      for (const tree::Finding& finding : slot.side.findings) {
        appendFindingLine(slot.side.set, finding, &slot.err);
      }
      render::StatsSide& side = slot.stats.sides[i];
      side.set = slot.side.set;
      side.status = slot.side.status;
      side.stats = tree::TreeStats{};
      if (side.status == tree::SideStatus::Ok) {
        // The lines tell which of a binary level's own vertices its builder added.
        const tree::LevelRef* ref = tree::findLevel(sets[i].levels, names[k]);
        tree::Findings findings;
        const bool lines = ref != nullptr &&
                           tree::readLevelGeometry(*ref, &slot.level, &findings, sets[i].readLock());
        side.stats = tree::computeTreeStats(slot.side.tree, lines ? &slot.level : nullptr);
      }
      slot.trouble = slot.trouble || side.status != tree::SideStatus::Ok;
    }
  };
  if (options.format == StatsFormat::Csv) render::writeStatsCsvHeader(&out);
  auto emit = [&](size_t s, size_t k) {
    Slot& slot = slots[s];
    trouble = trouble || slot.trouble;
    if (!slot.err.empty()) {
      clearProgress(&progress);
      writeErr(io, slot.err);
    }
    switch (options.format) {
      case StatsFormat::Text: render::writeStatsText(slot.stats, k == 0, &out); break;
      case StatsFormat::Json: render::writeStatsJson(slot.stats, &out); break;
      case StatsFormat::Csv: render::writeStatsCsv(slot.stats, &out); break;
    }
    if (io.outIsTerminal) render::flushAll(&out);
    showProgress(&progress, k + 1, steadySeconds());
  };
  runOrdered(names.size(), jobs, work, emit);
  render::flushAll(&out);
  clearProgress(&progress);
  if (outContext.failed) {
    writeErr(io, std::string(kProgram) + ": write error on standard output\n");
    return 2;
  }
  return trouble ? 2 : 0;
}

}  // namespace varnek::cli
