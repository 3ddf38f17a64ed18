// `varnek-tree diff`: opens both sets, picks the levels, compares each one's
// trees and writes the report, level by level, so that only one level's
// trees are held at a time.
#ifndef VARNEK_VARNEK_TREE_DIFF_COMMAND_H
#define VARNEK_VARNEK_TREE_DIFF_COMMAND_H

#include "varnek_tree/io.h"
#include "varnek_tree/options.h"

namespace varnek::cli {

/// Returns the exit status: 0 when every level compared is the same, 1 when
/// any differs, 2 on any trouble (a set that does not open, a level missing
/// or invalid, a tree unsupported, a range that takes no level, a failed
/// write), whatever else happened.
int runDiff(const DiffOptions& options, const Io& io);

/// Whether the text report is coloured, by the option and the surroundings.
bool useColor(ColorMode mode, const Io& io);

}  // namespace varnek::cli

#endif
