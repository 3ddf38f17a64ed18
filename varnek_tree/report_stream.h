// Where a verb's report goes: standard output, with the progress bar
// cleared before each piece, so that the two never mix on a terminal.
#ifndef VARNEK_VARNEK_TREE_REPORT_STREAM_H
#define VARNEK_VARNEK_TREE_REPORT_STREAM_H

#include <cstddef>

#include "render/out_buffer.h"
#include "varnek_tree/io.h"
#include "varnek_tree/progress_bar.h"

namespace varnek::cli {

struct ReportStream {
  const Io* io = nullptr;
  ProgressBar* progress = nullptr;
  bool failed = false;  // a write failed: nothing more is written
};

/// The flush function of an OutBuffer whose context is a ReportStream.
void flushToReport(void* stream, const char* data, size_t size);

/// Ends a verb's report: hands the rest of `out` (whose context is
/// `report`) over and clears the progress bar.  False, with the line
/// "varnek-tree: write error on standard output" on standard error, when a
/// write of the report failed.
bool finishReport(render::OutBuffer* out, const ReportStream& report);

}  // namespace varnek::cli

#endif
