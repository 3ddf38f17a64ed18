// What every verb that runs over batches of levels (diff, stats, check,
// report) holds and does the same way: the threads, the progress bar, the
// report to standard output, the messages that clear the bar first, the
// header of a --pairs line and the run's end.
#ifndef VARNEK_VARNEK_TREE_BATCH_RUN_H
#define VARNEK_VARNEK_TREE_BATCH_RUN_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/out_buffer.h"
#include "varnek_tree/io.h"
#include "varnek_tree/level_sides.h"
#include "varnek_tree/pair_chunk.h"
#include "varnek_tree/pairs_file.h"
#include "varnek_tree/progress_bar.h"
#include "varnek_tree/report_stream.h"

namespace varnek::cli {

// Lines (pairs, or check's sets) whose sets are open at once: a
// collection's list may run to thousands of pairs, and every set keeps its
// files open.  The levels of all the lines of a chunk share the threads, so
// that a list of one-level pairs (every map of a collection against its
// rebuild) runs in parallel too.
inline constexpr size_t kLinesAtOnce = 32;

/// Set up by startBatchRun, in place: `report` points at `progress`, and
/// `out` at `report`.
struct BatchRun {
  const Io* io = nullptr;
  ProgressBar progress;
  ReportStream report;
  render::OutBuffer out;
  unsigned jobs = 1;  // threads for the levels
  size_t done = 0;    // levels, over every batch
  bool trouble = false;  // a set, level, tree or write that failed: exit status 2
  // The command line's sets, opened before the run to see that they open
  // (and, for stats, what its operands are), and then taken by the first
  // chunk as they are.
  std::unique_ptr<OpenPair> opened;
};

/// The lines of a chunk, open while its levels run, and those levels.
struct Chunk {
  std::vector<std::unique_ptr<OpenPair>> open;
  std::vector<ChunkItem> items;
};

/// `jobsOption` threads (0: one per core) and the report to standard
/// output through the bar.
void startBatchRun(const Io& io, unsigned jobsOption, BatchRun* run);

/// Starts the bar on the levels that the first set of each of `lines` will
/// give, counted only where the bar shows.
void startBar(const std::vector<PairLine>& lines, BatchRun* run);

/// Runs `lines` kLinesAtOnce at a time: each chunk's lines opened, indexed
/// and their levels picked by openChunk (a line's trouble noted in
/// `run`), then handed to `runChunk(const Chunk&)`; `tagged` in a run of
/// --pairs, `setCount` sets a line.
template <typename RunChunk>
void runChunks(const std::vector<PairLine>& lines, bool tagged, int setCount, BatchRun* run,
               const RunChunk& runChunk) {
  for (size_t first = 0; first < lines.size(); first += kLinesAtOnce) {
    Chunk chunk;
    if (!openChunk(lines, first, std::min(kLinesAtOnce, lines.size() - first), tagged, *run->io, &run->progress,
                   &run->opened, &chunk.open, &chunk.items, setCount)) {
      run->trouble = true;
    }
    runChunk(chunk);
  }
}

/// `err` on standard error, the bar cleared first, when there is any.
void tellErr(const std::string& err, BatchRun* run);

/// "SET1 against SET2 (line N):\n", or "SET (line N):\n" for one set,
/// ahead of a --pairs line's report.
void appendLineHeader(const OpenedSet* sets, int setCount, uint64_t line, std::string* out);

/// A level reported: shown at once on a terminal, and counted on the bar.
void levelReported(BatchRun* run);

/// Ends the run: the report handed over, the bar cleared, and the verb's
/// exit status.  2, with a message, when a write failed or no level was
/// done ("varnek-tree: no level to <verb>"); 2 on trouble; 1 when the run
/// `found` what the verb looks for (differences, findings); otherwise 0.
int finishBatchRun(const char* verb, bool found, BatchRun* run);

}  // namespace varnek::cli

#endif
