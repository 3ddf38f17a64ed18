// `varnek-tree check SET [LEVEL...]`: the soundness check of each level's
// tree (geometry/check.h), as text or JSON Lines (render/check_report.h).
//
// --tree names the trees checked: normal, gl, or normal,gl for both trees
// of every level.  With --pairs FILE, each line's SET [LEVEL...] is checked
// in turn.
#ifndef VARNEK_VARNEK_TREE_CHECK_COMMAND_H
#define VARNEK_VARNEK_TREE_CHECK_COMMAND_H

#include <string>
#include <vector>

#include "tree/load_tree.h"
#include "varnek_tree/io.h"
#include "varnek_tree/options.h"

namespace varnek::cli {

struct CheckOptions {
  std::vector<tree::TreeKind> trees{tree::TreeKind::Normal};  // one or both, in the order given
  ReportFormat format = ReportFormat::Text;
  ColorMode color = ColorMode::Auto;
  bool quiet = false;
  unsigned jobs = 0;  // 0: one per core
  std::string set;
  std::vector<LevelSelector> levels;  // empty: every level of the set
  std::string pairs;  // a file of "SET [LEVEL...]" lines in place of the operands
};

using ParsedCheck = Parsed<CheckOptions>;

/// Parses the arguments of `check` (argv[0] the verb), as parseDiffArguments does.
ParsedCheck parseCheckArguments(int argc, char** argv);

/// Returns 0 when no rule found a fault, 1 on any finding, 2 on trouble (a
/// set that does not open, a level or tree missing, a tree that does not
/// decode or fails its integrity check, a failed write).
int runCheck(const CheckOptions& options, const Io& io);

}  // namespace varnek::cli

#endif
