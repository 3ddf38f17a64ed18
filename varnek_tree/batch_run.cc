/*
 * Carries a batch verb from its first output to its exit status. startBatchRun comes first, since
 * the bar, the messages and the end of the run work through the pointers it stores in BatchRun.
 * Each reported level then adds to `done`, and finishBatchRun turns that count and the trouble
 * flag into the status.
 */
#include "varnek_tree/batch_run.h"

#include "render/tree_report.h"
#include "varnek_tree/ordered_jobs.h"

namespace varnek::cli {

void startBatchRun(const Io& io, unsigned jobsOption, BatchRun* run) {
  run->io = &io;
  run->report = ReportStream{&io, &run->progress};
  run->out.flush = flushToReport;
  run->out.context = &run->report;
  run->jobs = jobsOption == 0 ? defaultJobs() : jobsOption;
}

void startBar(const std::vector<PairLine>& lines, BatchRun* run) {
  const Io& io = *run->io;
  // The bar's total, worth a second look at the directories only where it shows.
  size_t total = 0;
  if (io.errIsTerminal) {
    for (const PairLine& line : lines) total += countPickedLevels(line.sets[0], line.levels, io.syntax);
  }
  startProgress(&run->progress, io, total, steadySeconds());
}

void tellErr(const std::string& err, BatchRun* run) {
  if (err.empty()) return;
  clearProgress(&run->progress);
  writeErr(*run->io, err);
}

void appendLineHeader(const OpenedSet* sets, int setCount, uint64_t line, std::string* out) {
  std::string header;
  render::appendPrintable(sets[0].set.displayName, &header);
  if (setCount == 2) {
    header += " against ";
    render::appendPrintable(sets[1].set.displayName, &header);
  }
  *out += header + " (line " + std::to_string(line) + "):\n";
}

void levelReported(BatchRun* run) {
  if (run->io->outIsTerminal) render::flushAll(&run->out);
  showProgress(&run->progress, ++run->done, steadySeconds());
}

int finishBatchRun(const char* verb, bool found, BatchRun* run) {
  // The report is finished before anything is judged, so a failed write gives 2 even when the verb
  // found something.
  if (!finishReport(&run->out, run->report)) return 2;
  // A run that did nothing proved nothing: not a success.
  if (run->done == 0) {
    writeErr(*run->io, std::string(kProgram) + ": no level to " + verb + "\n");
    return 2;
  }
  // Trouble outranks findings: a run with both returns 2, not 1.
  if (run->trouble) return 2;
  return found ? 1 : 0;
}

}  // namespace varnek::cli
