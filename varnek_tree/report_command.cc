#include "varnek_tree/report_command.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "compare/level_result.h"
#include "compare/level_regions.h"
#include "geometry/check.h"
#include "geometry/leaf_polygons.h"
#include "render/check_report.h"
#include "render/html_report.h"
#include "render/out_buffer.h"
#include "render/regions_report.h"
#include "render/stats_report.h"
#include "render/svg_picture.h"
#include "render/tree_report.h"
#include "tree/level_geometry.h"
#include "tree/tree_stats.h"
#include "varnek_tree/batch_run.h"
#include "varnek_tree/draw_command.h"
#include "varnek_tree/level_sides.h"
#include "varnek_tree/option_errors.h"
#include "varnek_tree/ordered_jobs.h"
#include "varnek_tree/pair_chunk.h"
#include "varnek_tree/output_file.h"
#include "varnek_tree/output_files.h"
#include "varnek_tree/pairs_file.h"
#include "varnek_tree/progress_bar.h"

namespace varnek::cli {
namespace {

const option kOptions[] = {
    kTreeEntry, kJobsEntry, kPairsEntry, {"output", required_argument, nullptr, 'o'}, kQuietEntry,
    kHelpEntry, kVersionEntry, kEndEntry,
};

}  // namespace

ParsedReport parseReportArguments(int argc, char** argv) {
  ParsedReport parsed;
  ReportOptions& options = parsed.options;
  OptionsParsed ended = parseOptions(argc, argv, ":j:o:q", kOptions, [&](int value, const char* argument) {
    switch (value) {
      case kTreeOption: return takeTreeKinds(kOptions, argument, options.trees);
      case 'j': return takeJobs(kOptions, argument, &options.jobs);
      case 'o':
        if (argument[0] == '\0') return std::string("-o takes a folder, not an empty name");
        options.output = argument;
        break;
      case 'q': options.quiet = true; break;
      case kPairsOption: options.pairs = argument; break;
    }
    return std::string();
  });
  if (!optionsTaken(ended, &parsed)) return parsed;
  parsed.error = takePairOperands(ended.operands, argc, argv, options.pairs, options.sets, &options.levels);
  if (!parsed.error.empty()) return parsed;
  if (options.output.empty()) {
    parsed.error = "missing -o DIR";
    return parsed;
  }
  parsed.outcome = ParseOutcome::Run;
  return parsed;
}

namespace {

// The most bytes of a page's list of differences: about 60,000
// differences.  A hostile pair of trees may differ in millions of places,
// and a page is held whole until it is written.
constexpr size_t kMostDifferenceBytes = size_t{8} << 20;

// One level in flight: its row and page made on a worker, the row handed
// to the index in order.
struct Slot {
  render::ReportRow row;
  tree::RegionTotals regions;  // the level's leaves, for the summary
  std::string err;   // the level's findings, for standard error
  std::string html;  // its page, written when its turn comes
};

struct Run : BatchRun {
  const ReportOptions* options;
  render::ReportIndex index;
  std::vector<Slot> slots;
  InputFiles inputs;                 // every file the run reads
};

// Writes `html` as the file `path` unless that is, or leads to, an input;
// false with a line in `err` when it is not written.
bool writePage(const std::string& path, const std::string& html, const InputFiles& inputs, std::string* err) {
  const char* why = nullptr;
  if (isInputFile(inputs, path)) {
    why = ": a file this run reads: it is not written over\n";
  } else if (!writeWholeFile(path, html)) {
    why = ": cannot be written\n";
  }
  if (why == nullptr) return true;
  *err += std::string(kProgram) + ": ";
  render::appendPrintable(path, err);
  *err += why;
  return false;
}

std::string inFolder(const std::string& folder, const std::string& name, PathSyntax syntax) {
  const char separator = syntax == PathSyntax::Windows ? '\\' : '/';
  const bool ends = !folder.empty() && (folder.back() == '/' || folder.back() == separator);
  return ends ? folder + name : folder + separator + name;
}

// The row's side for `read`, its stats with the level's lines of `set`,
// read into `geometry` (`lines` tells whether they were); the reader's
// findings on the lines go to `lineFindings`.
void fillSide(const tree::SideResult& read, const OpenedSet& set, const std::string& name,
              tree::LevelGeometry* geometry, bool* lines, tree::Findings* lineFindings, render::ReportSide* side) {
  side->set = read.set;
  side->status = read.status;
  side->readerFindings = read.findings.size();
  side->stats = tree::TreeStats{};
  *lines = false;
  if (read.status != tree::SideStatus::Ok) return;
  const tree::LevelRef* ref = tree::findLevel(set.levels, name);
  *lines = ref != nullptr && tree::readLevelGeometry(*ref, geometry, lineFindings);
  side->stats = tree::computeTreeStats(read.tree, *lines ? geometry : nullptr);
}

// Checks side `i`'s tree of `result` as `check` does, against `geometry`,
// the lines of its own set; its counts go to `side`, check's text to
// `text`, its findings to `check` and its leaf polygons to `polygons`;
// false when it has none.  `level` is the check's view
// of the lines, memory kept by the caller.
bool checkSide(const tree::LevelResult& result, int i, tree::TreeKind kind, uint64_t tag,
               const tree::LevelGeometry& geometry, geometry::CheckLevel* level, render::ReportSide* side,
               std::string* text, geometry::TreeCheck* check, geometry::LeafPolygons* polygons) {
  render::CheckedTree checked;
  checked.pair = tag;
  checked.level = result.level;
  checked.set = result.sides[i].set;
  checked.kind = kind;
  checked.status = tree::SideStatus::Ok;
  checked.format = result.sides[i].tree.format;
  geometry::prepareCheckLevel(geometry, geometry.lineDefCount, level);
  geometry::checkTree(result.sides[i].tree, kind == tree::TreeKind::Gl, *level, &checked.check);
  checked.crossings = level->crossings.size();
  checked.crossingsComplete = level->crossingsComplete;
  checked.unclosedSectors = level->unclosedSectors;
  side->checked = true;
  std::copy(std::begin(checked.check.ruleCounts), std::end(checked.check.ruleCounts), side->ruleCounts);
  render::OutBuffer out;
  render::writeCheckText(checked, render::TextStyle{}, &out);
  *text = std::move(out.text);
  *check = std::move(checked.check);
  return geometry::computeLeafPolygons(result.sides[i].tree, level->leafLines, polygons);
}

// "set: [warning: ]message" for each finding.
void appendFindingTexts(const std::string& set, const tree::Findings& findings, std::vector<std::string>* texts) {
  for (const tree::Finding& finding : findings) {
    texts->push_back(set + ": " + (finding.severity == tree::Severity::Warning ? "warning: " : "") + finding.message);
  }
}

// Compares the levels of a chunk and writes their pages.
void compareChunk(const Chunk& chunk, Run* run) {
  const Io& io = *run->io;
  const ReportOptions& options = *run->options;
  const std::vector<std::unique_ptr<OpenPair>>& open = chunk.open;
  const std::vector<ChunkItem>& items = chunk.items;
  const size_t rowsBefore = run->index.rows.size();

  auto work = [&](size_t s, size_t k) {
    thread_local tree::LevelResult result;
    thread_local tree::LevelGeometry geometry[2];
    thread_local geometry::CheckLevel checkLevel;
    thread_local geometry::LeafPolygons polygons[2];
    thread_local geometry::TreeCheck checks[2];
    Slot& slot = run->slots[s];
    const OpenPair& pair = *open[items[k].pair];
    const std::string& name = pair.names[items[k].level];
    result.level = name;
    result.regionsWanted = false;  // the page lists the differences as plain diff does
    for (int i = 0; i < 2; ++i) readSide(pair.sets[i], name, options.trees[i], &result.sides[i]);
    tree::decideLevel(&result);
    slot.err.clear();
    render::writeFindingsText(kProgram, result, &slot.err);

    render::ReportRow& row = slot.row;
    row = render::ReportRow{};
    row.pair = pair.tag;
    row.level = name;
    row.page = render::pageFileName(rowsBefore + k + 1, name);
    row.verdict = result.verdict;
    row.differences = result.diff.differences.size();
    bool lines[2];
    tree::Findings lineFindings[2];
    for (int i = 0; i < 2; ++i) {
      fillSide(result.sides[i], pair.sets[i], name, &geometry[i], &lines[i], &lineFindings[i], &row.sides[i]);
      for (const tree::Finding& finding : lineFindings[i]) appendFindingLine(result.sides[i].set, finding, &slot.err);
    }

    render::LevelPage page;
    page.row = &row;
    page.result = &result;
    render::levelTextUpTo(result, kMostDifferenceBytes, &page.differences, &page.differencesLeftOut);
    bool leaves[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
      polygons[i] = geometry::LeafPolygons{};
      if (result.sides[i].status != tree::SideStatus::Ok) continue;
      if (!lines[i]) geometry[i] = tree::LevelGeometry{};
      leaves[i] = checkSide(result, i, options.trees[i], pair.tag, geometry[i], &checkLevel, &row.sides[i],
                            &page.check[i], &checks[i], &polygons[i]);
    }
    // The trees compared by their leaves, as diff --regions compares them.
    result.regions = tree::LevelRegions{};
    if (!tree::isTrouble(result.verdict)) {
      result.regionsWanted = true;
      tree::compareRegions(result.sides[0].tree, polygons[0], result.sides[1].tree, polygons[1], &result.regions);
    }
    tree::clearRegionTotals(&slot.regions);
    tree::countRegions(result.regions, &slot.regions);
    if (result.regions.compared) {
      row.regions.known = true;
      row.regions.identicalShare = result.regions.share;
      row.regions.shareText = render::shareText(result.regions.identicalArea, result.regions.trees[0].area);
      row.regions.identical = result.regions.pairs.size();
      row.regions.otherSegs = result.regions.otherSegs;
    }
    if (!tree::isTrouble(result.verdict) && lines[0]) {
      render::Picture picture;
      drawLevel(result, 2, geometry[0], UINT32_MAX, &polygons[0], &picture);
      // Both trees' findings, outlined where they lie on the one map.
      for (int i = 0; i < 2; ++i) {
        markFindings(result.sides[i].tree, checks[i], leaves[i] ? &polygons[i] : nullptr, &picture);
      }
      render::writeSvg(picture, &page.picture);
      const render::PictureFrame frame = render::pictureFrameOf(picture);
      page.pictureWidth = frame.width;
      page.pictureHeight = frame.height;
    }
    render::LevelStats stats;
    stats.level = name;
    for (const render::ReportSide& side : row.sides) stats.sides.push_back({side.set, side.status, side.stats});
    render::OutBuffer statsText;
    render::writeStatsText(stats, true, &statsText);
    page.stats = std::move(statsText.text);
    for (int i = 0; i < 2; ++i) {
      for (const tree::Findings* findings : {&result.sides[i].findings, &lineFindings[i]}) {
        appendFindingTexts(result.sides[i].set, *findings, &page.findings);
      }
    }
    slot.html.clear();
    render::writeLevelHtml(page, &slot.html);
  };
  auto emit = [&](size_t s, size_t) {
    Slot& slot = run->slots[s];
    tree::countVerdict(slot.row.verdict, slot.row.differences, &run->index.summary);
    tree::addRegionTotals(slot.regions, &run->index.summary.regions);
    tellErr(slot.err, run);
    // The pages are written here, on one thread, in the index's order.
    std::string err;
    if (!writePage(inFolder(options.output, slot.row.page, io.syntax), slot.html, run->inputs, &err)) {
      tellErr(err, run);
      run->trouble = true;
    }
    run->index.rows.push_back(std::move(slot.row));
    levelReported(run);
  };
  runOrdered(items.size(), run->jobs, work, emit);
}

// Every file the run reads: the --pairs file and the files of every set.
std::vector<std::string> inputsOf(const ReportOptions& options, const std::vector<PairLine>& pairs,
                                  PathSyntax syntax) {
  std::vector<std::string> inputs;
  if (!options.pairs.empty()) inputs.push_back(options.pairs);
  for (const PairLine& pair : pairs) {
    for (const std::string& set : pair.sets) {
      for (std::string& file : filesOfSpec(set, syntax)) inputs.push_back(std::move(file));
    }
  }
  return inputs;
}

}  // namespace

int runReport(const ReportOptions& options, const Io& io) {
  Run run;
  std::vector<PairLine> pairs;
  if (!pairsOfRun(options.sets, options.levels, options.pairs, io, &pairs, &run.opened)) return 2;
  const std::vector<std::string> inputs = inputsOf(options, pairs, io.syntax);
  const std::string index = inFolder(options.output, "index.html", io.syntax);
  {
    std::string err, why;
    if (!outputFolderSpares(options.output, inputs, io.syntax, &err)) {
      writeErr(io, err);
      return 2;
    }
    if (!makeFolder(options.output, &why)) {
      err = std::string(kProgram) + ": ";
      render::appendPrintable(options.output, &err);
      writeErr(io, err + ": cannot make the folder: " + why + "\n");
      return 2;
    }
  }

  startBatchRun(io, options.jobs, &run);
  run.options = &options;
  run.slots.resize(orderedSlots(run.jobs));
  run.inputs = inputFilesOf(inputs);
  // An index that leads to an input ends the run before any page is written.
  if (isInputFile(run.inputs, index)) {
    std::string err;
    writePage(index, "", run.inputs, &err);
    writeErr(io, err);
    return 2;
  }
  run.index.pairs = options.pairs;
  run.index.summary.regions.wanted = true;
  if (options.pairs.empty()) {
    for (int i = 0; i < 2; ++i) run.index.sets[i] = run.opened->sets[i].set.displayName;
  }
  startBar(pairs, &run);
  runChunks(pairs, !options.pairs.empty(), 2, &run, [&](const Chunk& chunk) { compareChunk(chunk, &run); });

  // A run that compared nothing writes no index: the run's end says so.
  if (run.done != 0) {
    std::string html;
    render::writeIndexHtml(run.index, &html);
    std::string err;
    if (!writePage(index, html, run.inputs, &err)) {
      tellErr(err, &run);
      run.trouble = true;
    } else if (!options.quiet) {
      render::OutBuffer summary;
      render::writeSummaryText(run.index.summary, render::TextStyle{}, &summary);
      // The first line, the levels' count, names the index.
      std::string where = "; report in ";
      render::appendPrintable(index, &where);
      summary.text.insert(summary.text.find('\n'), where);
      run.out.text += summary.text;
    }
  }
  run.trouble = run.trouble || run.index.summary.trouble != 0;
  return finishBatchRun("compare", run.index.summary.different != 0, &run);
}

}  // namespace varnek::cli
