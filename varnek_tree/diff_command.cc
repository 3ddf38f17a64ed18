#include "varnek_tree/diff_command.h"

#include <string>
#include <vector>

#include "compare/level_result.h"
#include "render/json_report.h"
#include "render/out_buffer.h"
#include "render/tree_report.h"
#include "varnek_tree/level_sides.h"
#include "varnek_tree/ordered_jobs.h"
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

int runDiff(const DiffOptions& options, const Io& io) {
  std::string err;
  OpenedSet sets[2];
  bool opened = true;
  for (int i = 0; i < 2; ++i) opened = openSet(options.sets[i], io.syntax, &sets[i], &err) && opened;
  if (!opened) {
    writeErr(io, err);
    return 2;
  }
  for (OpenedSet& set : sets) indexSet(&set, &err);
  std::vector<std::string> names;
  bool trouble = !pickLevels(options.levels, sets[0].levels, sets[0].set.displayName, &names, &err);
  writeErr(io, err);

  ProgressBar progress;
  startProgress(&progress, io, names.size(), steadySeconds());
  OutContext outContext{&io, &progress};
  render::OutBuffer out;
  out.flush = flushOut;
  out.context = &outContext;
  render::TextStyle style{useColor(options.color, io)};
  bool json = options.format == ReportFormat::Json;

  const unsigned jobs = options.jobs == 0 ? defaultJobs() : options.jobs;
  std::vector<Slot> slots(orderedSlots(jobs));
  tree::RunSummary summary;
  auto work = [&](size_t s, size_t k) {
    Slot& slot = slots[s];
    slot.result.level = names[k];
    for (int i = 0; i < 2; ++i) readSide(sets[i], names[k], options.trees[i], &slot.result.sides[i]);
    tree::decideLevel(&slot.result);
    slot.err.clear();
    render::writeFindingsText(kProgram, slot.result, &slot.err);
  };
  auto emit = [&](size_t s, size_t k) {
    Slot& slot = slots[s];
    tree::countLevel(slot.result, &summary);
    if (!slot.err.empty()) {
      clearProgress(&progress);
      writeErr(io, slot.err);
    }
    if (!options.quiet) {
      if (json) {
        render::writeLevelJson(slot.result, &out);
      } else {
        render::writeLevelText(slot.result, style, &out);
      }
      // On a terminal each level shows as soon as it is done; otherwise the
      // report leaves in large pieces.
      if (io.outIsTerminal) {
        render::flushAll(&out);
      } else {
        render::mayFlush(&out);
      }
    }
    showProgress(&progress, k + 1, steadySeconds());
  };
  runOrdered(names.size(), jobs, work, emit);

  if (!options.quiet) {
    if (json) {
      render::writeSummaryJson(summary, &out);
    } else {
      render::writeSummaryText(summary, style, &out);
    }
  }
  render::flushAll(&out);
  clearProgress(&progress);
  if (outContext.failed) {
    writeErr(io, std::string(kProgram) + ": write error on standard output\n");
    return 2;
  }
  if (trouble || summary.trouble != 0) return 2;
  return summary.different != 0 ? 1 : 0;
}

}  // namespace varnek::cli
