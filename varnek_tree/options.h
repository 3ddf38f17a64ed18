// The command line of varnek-tree: a verb, then its options and operands in
// GNU style (long options, --name=value, abbreviations, options anywhere,
// "--" ending them).
#ifndef VARNEK_VARNEK_TREE_OPTIONS_H
#define VARNEK_VARNEK_TREE_OPTIONS_H

#include <string>
#include <string_view>
#include <vector>

#include "tree/load_tree.h"
#include "varnek_tree/level_range.h"

namespace varnek::cli {

enum class ReportFormat : uint8_t { Text, Json };
enum class ColorMode : uint8_t { Auto, Always, Never };

struct DiffOptions {
  tree::TreeKind trees[2] = {tree::TreeKind::Normal, tree::TreeKind::Normal};
  ReportFormat format = ReportFormat::Text;
  ColorMode color = ColorMode::Auto;
  bool quiet = false;
  bool regions = false;  // compare the trees by their leaves too
  unsigned jobs = 0;  // threads reading and comparing levels; 0: as many as the run's size pays for
  std::string sets[2];
  std::vector<LevelSelector> levels;  // empty: every level of the first set
  std::string pairs;  // a --pairs file (varnek_tree/pairs_file.h) in place of the operands
};

enum class ParseOutcome : uint8_t { Run, Help, Version, UsageError };

struct ParsedDiff {
  ParseOutcome outcome = ParseOutcome::UsageError;
  DiffOptions options;
  std::string error;  // for UsageError: what is wrong, without the program's name
};

/// A --tree value: "normal", "gl", or one per set, "normal,gl"; false for
/// anything else.
bool parseTreeKinds(std::string_view text, tree::TreeKind (&trees)[2]);

/// A --format value of diff and check: "text" or "json"; false for anything else.
bool parseReportFormat(const char* text, ReportFormat* format);

/// A --color value: none (always), "always", "auto" or "never"; false for anything else.
bool parseColorMode(const char* text, ColorMode* mode);

/// A --jobs value: a decimal from 1 to 256.
bool parseJobs(std::string_view text, unsigned* jobs);

/// Parses the arguments of `diff`: argv[0] is the verb itself, argv[argc]
/// null.  Reentrant across calls (getopt's state is reset first); no
/// message is printed.
ParsedDiff parseDiffArguments(int argc, char** argv);

}  // namespace varnek::cli

#endif
