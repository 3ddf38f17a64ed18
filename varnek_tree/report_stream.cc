/*
 * Passes report text on to standard output and latches the first failed write, which is told once
 * at the end.
 */
#include "varnek_tree/report_stream.h"

namespace varnek::cli {

void flushToReport(void* stream, const char* data, size_t size) {
  auto* report = static_cast<ReportStream*>(stream);
  clearProgress(report->progress);
  if (report->failed || report->io->out == nullptr) return;
  if (!report->io->out(report->io->outContext, data, size)) report->failed = true;
}

bool finishReport(render::OutBuffer* out, const ReportStream& report) {
  // Comes before `failed` is read, since this last write may set it.
  render::flushAll(out);
  clearProgress(report.progress);
  if (!report.failed) return true;
  writeErr(*report.io, "varnek-tree: write error on standard output\n");
  return false;
}

}  // namespace varnek::cli
