/*
 * Parses the arguments of the check verb and runs it. runCheck turns the operands or the pairs
 * file into lines, and checkChunk gives the levels of each chunk to runOrdered. There checkLevel
 * reads and checks a level's trees into a slot, and the emit step writes that slot out and adds it
 * to the summary. The summary ends the report and, with the trouble flag, settles the exit status.
 */
#include "varnek_tree/check_command.h"

#include <cstring>
#include <memory>

#include "geometry/check.h"
#include "render/check_report.h"
#include "render/out_buffer.h"
#include "tree/level_geometry.h"
#include "varnek_tree/batch_run.h"
#include "varnek_tree/diff_command.h"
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
    kTreeEntry, kFormatEntry, kColorEntry, kQuietEntry, kJobsEntry, kPairsEntry, kHelpEntry, kVersionEntry, kEndEntry,
};

// --tree for check: one kind, or both, each once.
bool parseCheckedTrees(const char* text, std::vector<tree::TreeKind>* trees) {
  tree::TreeKind kinds[2];
  if (!parseTreeKinds(text, kinds)) return false;
  trees->assign(1, kinds[0]);
  // The comma tells that two kinds were written: "normal" gives one tree, "gl,normal" two in that
  // order, and "gl,gl" is refused as a repeat.
  if (std::strchr(text, ',') != nullptr) {
    if (kinds[1] == kinds[0]) return false;
    trees->push_back(kinds[1]);
  }
  return true;
}

}  // namespace

ParsedCheck parseCheckArguments(int argc, char** argv) {
  ParsedCheck parsed;
  CheckOptions& options = parsed.options;
  OptionsParsed ended = parseOptions(argc, argv, ":qj:", kOptions, [&](int value, const char* argument) {
    switch (value) {
      case kTreeOption:
        if (!parseCheckedTrees(argument, &options.trees)) {
          return invalidArgumentMessage(kOptions, argument, kTreeOption, "normal, gl, normal,gl, gl,normal");
        }
        break;
      case kFormatOption: return takeReportFormat(kOptions, argument, &options.format);
      case kColorOption: return takeColorMode(kOptions, argument, &options.color);
      case 'q': options.quiet = true; break;
      case 'j': return takeJobs(kOptions, argument, &options.jobs);
      case kPairsOption: options.pairs = argument; break;
    }
    // An empty text means that the option was taken; any other text is the error message.
    return std::string();
  });
  if (!optionsTaken(ended, &parsed)) return parsed;
  parsed.error = operandsError(options.pairs, argc - ended.operands, 1);
  if (!parsed.error.empty()) return parsed;
  // With --pairs the sets and levels come from the file's lines, so `set` and `levels` stay empty
  // here.
  if (options.pairs.empty()) {
    options.set = argv[ended.operands];
    parsed.error = takeLevels(ended.operands + 1, argc, argv, &options.levels);
    if (!parsed.error.empty()) return parsed;
  }
  // Set last, so that an early return on a bad operand or level does not leave Run behind for
  // runVerb to act on.
  parsed.outcome = ParseOutcome::Run;
  return parsed;
}

namespace {

// What the work on one level hands to its report: checkLevel fills it and the emit step of
// checkChunk reads it.
struct Slot {
  std::vector<render::CheckedTree> trees;  // one per kind checked
  std::string err;
};

struct Run : BatchRun {
  const CheckOptions* options;
  render::TextStyle style;
  render::CheckSummary summary;
  std::vector<Slot> slots;
  bool tagged = false;  // a run of --pairs
};

// "varnek-tree: <set>: <level>: [warning: ]<message>\n", as diff writes them.
void appendLevelFinding(const std::string& set, const std::string& level, const tree::Finding& finding,
                        std::string* err) {
  appendFindingLine(set, tree::Finding{finding.severity, level + ": " + finding.message}, err);
}

// Checks every tree asked for of one level into `slot`.
void checkLevel(const OpenPair& open, const std::string& name, const CheckOptions& options, Slot* slot) {
  // The trees, lines and the check's view of them, kept by each thread
  // from level to level.
  thread_local tree::SideResult read;
  thread_local tree::LevelGeometry geometry;
  thread_local geometry::CheckLevel level;
  slot->err.clear();
  slot->trees.resize(options.trees.size());
  const tree::LevelRef* ref = tree::findLevel(open.sets[0].levels, name);
  // Set once the lines have been read. Both trees of a level share them, and they are read at the
  // first tree whose status is Ok: with normal,gl and no normal tree, that is on gl's turn.
  bool lines = false;
  for (size_t k = 0; k < options.trees.size(); ++k) {
    render::CheckedTree& checked = slot->trees[k];
    checked.pair = open.tag;
    checked.level = name;
    checked.kind = options.trees[k];
    readSide(open.sets[0], name, checked.kind, &read);
    for (const tree::Finding& finding : read.findings) appendLevelFinding(read.set, name, finding, &slot->err);
    checked.set = read.set;
    checked.status = read.status;
    checked.check = geometry::TreeCheck{};
    // A tree that could not be read keeps the blank TreeCheck from the line above, and its status
    // tells the report why.
    if (checked.status != tree::SideStatus::Ok) continue;
    checked.format = read.tree.format;
    if (!lines && ref != nullptr) {
      tree::Findings findings;
      // Lines that cannot be read are replaced by an empty geometry, so that nothing left from
      // this thread's previous level takes part in the check.
      if (!tree::readLevelGeometry(*ref, &geometry, &findings)) geometry = tree::LevelGeometry{};
      for (const tree::Finding& finding : findings) appendLevelFinding(read.set, name, finding, &slot->err);
      geometry::prepareCheckLevel(geometry, geometry.lineDefCount, &level);
      lines = true;
    }
    geometry::checkTree(read.tree, checked.kind == tree::TreeKind::Gl, level, &checked.check);
    // `level` belongs to the thread, which goes on to other levels, so what the report needs from
    // it goes into the slot.
    checked.crossings = level.crossingPairs;
    checked.crossingsComplete = level.crossingsComplete;
    checked.unclosedSectors = level.unclosedSectors;
  }
}

void checkChunk(const Chunk& chunk, Run* run) {
  const CheckOptions& options = *run->options;
  const std::vector<std::unique_ptr<OpenPair>>& open = chunk.open;
  const std::vector<ChunkItem>& items = chunk.items;
  const bool json = options.format == ReportFormat::Json;
  // `s` is the slot and `k` the item. This step changes nothing of the run but its own slot;
  // printing and counting wait for `emit`.
  auto work = [&](size_t s, size_t k) {
    const OpenPair& line = *open[items[k].pair];
    checkLevel(line, line.names[items[k].level], options, &run->slots[s]);
  };
  // Changes the summary and the output without a lock, so it relies on runOrdered calling it for
  // one item at a time.
  auto emit = [&](size_t s, size_t k) {
    Slot& slot = run->slots[s];
    const OpenPair& line = *open[items[k].pair];
    tellErr(slot.err, run);
    ++run->summary.levels;
    // Level index 0 is the first level of a line, so a line with three levels gets one header
    // ahead of them all.
    if (!options.quiet && run->tagged && !json && items[k].level == 0) {
      appendLineHeader(line.sets, 1, line.tag, &run->out.text);
    }
    for (render::CheckedTree& checked : slot.trees) {
      if (!run->tagged) checked.pair = 0;
      render::countCheckedTree(checked, &run->summary);
      if (options.quiet) continue;
      if (json) {
        render::writeCheckJson(checked, &run->out);
      } else {
        render::writeCheckText(checked, run->style, &run->out);
      }
    }
    levelReported(run);
  };
  runOrdered(items.size(), run->jobs, work, emit);
}

}  // namespace

int runCheck(const CheckOptions& options, const Io& io) {
  Run run;
  std::vector<PairLine> lines;
  const std::string sets[2] = {options.set, ""};
  if (!pairsOfRun(sets, options.levels, options.pairs, io, &lines, &run.opened, 1)) return 2;
  startBatchRun(io, options.jobs, &run);
  run.options = &options;
  run.style = render::TextStyle{useColor(options.color, io)};
  // Must follow startBatchRun, which settles run.jobs: an option of 0 has become the default count
  // by now.
  run.slots.resize(orderedSlots(run.jobs));
  run.tagged = !options.pairs.empty();
  startBar(lines, &run);
  runChunks(lines, run.tagged, 1, &run, [&](const Chunk& chunk) { checkChunk(chunk, &run); });
  if (!options.quiet) {
    if (options.format == ReportFormat::Json) {
      render::writeCheckSummaryJson(run.summary, &run.out);
    } else {
      render::writeCheckSummaryText(run.summary, run.style, &run.out);
    }
  }
  // Joins the trouble counted in the summary to that noted while chunks were opened.
  // finishBatchRun looks only at run.trouble, so this has to come before it.
  run.trouble = run.trouble || run.summary.trouble != 0;
  return finishBatchRun("check", run.summary.findings != 0, &run);
}

}  // namespace varnek::cli
