// `varnek-tree report SET1 SET2 [LEVEL...] -o DIR` and `report --pairs FILE
// -o DIR`: the comparison of `diff` as HTML pages to look at
// (render/html_report.h), DIR/index.html for the whole run and a page per
// level with its picture, its differences and the stats of both sides.
//
// DIR is made when it is not there.  It must not be an input nor hold one
// (varnek_tree/output_files.h); each page is written whole through a
// temporary file.  The pages are the same bytes for any --jobs.
#ifndef VARNEK_VARNEK_TREE_REPORT_COMMAND_H
#define VARNEK_VARNEK_TREE_REPORT_COMMAND_H

#include <string>
#include <vector>

#include "tree/load_tree.h"
#include "varnek_tree/io.h"
#include "varnek_tree/level_range.h"
#include "varnek_tree/options.h"

namespace varnek::cli {

struct ReportOptions {
  tree::TreeKind trees[2] = {tree::TreeKind::Normal, tree::TreeKind::Normal};
  unsigned jobs = 0;  // 0: one per core
  bool quiet = false;  // no summary line on standard output
  std::string output;  // the folder of the pages
  std::string sets[2];
  std::vector<LevelSelector> levels;  // empty: every level of the first set
  std::string pairs;  // a --pairs file (varnek_tree/pairs_file.h) in place of the operands
};

using ParsedReport = Parsed<ReportOptions>;

/// Parses the arguments of `report` (argv[0] the verb), as
/// parseDiffArguments does; -o is required.
ParsedReport parseReportArguments(int argc, char** argv);

/// Returns the exit status of `diff`: 0 when every level is the same, 1
/// when any differs, 2 on trouble, a page or the folder not written
/// included.
int runReport(const ReportOptions& options, const Io& io);

}  // namespace varnek::cli

#endif
