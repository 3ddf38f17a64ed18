// The command line of varnek-tree: a verb, then its options and operands in
// GNU style (long options, --name=value, abbreviations, options anywhere,
// "--" ending them).
#ifndef VARNEK_VARNEK_TREE_OPTIONS_H
#define VARNEK_VARNEK_TREE_OPTIONS_H

#include <getopt.h>

#include <functional>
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

/// A verb's command line parsed into its options.
template <typename Options>
struct Parsed {
  ParseOutcome outcome = ParseOutcome::UsageError;
  Options options;
  std::string error;  // for UsageError: what is wrong, without the program's name
};

using ParsedDiff = Parsed<DiffOptions>;

/// The codes of the long options the verbs share; a verb's own long-only
/// options are numbered from kVerbOption on.
enum SharedOption : int { kTreeOption = 256, kFormatOption, kColorOption, kPairsOption, kHelpOption, kVersionOption,
                          kVerbOption };

inline constexpr option kTreeEntry = {"tree", required_argument, nullptr, kTreeOption};
inline constexpr option kFormatEntry = {"format", required_argument, nullptr, kFormatOption};
inline constexpr option kColorEntry = {"color", optional_argument, nullptr, kColorOption};
inline constexpr option kQuietEntry = {"quiet", no_argument, nullptr, 'q'};
inline constexpr option kJobsEntry = {"jobs", required_argument, nullptr, 'j'};
inline constexpr option kPairsEntry = {"pairs", required_argument, nullptr, kPairsOption};
inline constexpr option kHelpEntry = {"help", no_argument, nullptr, kHelpOption};
inline constexpr option kVersionEntry = {"version", no_argument, nullptr, kVersionOption};
inline constexpr option kEndEntry = {nullptr, 0, nullptr, 0};

/// Takes one option that getopt_long returned as `value` with `argument`
/// (its optarg): "" when taken, else the usage error.
using TakeOption = std::function<std::string(int value, const char* argument)>;

/// Where a verb's options ended: Run with the first operand's index in
/// `operands`, Help, Version, or UsageError with `error`.
struct OptionsParsed {
  ParseOutcome outcome = ParseOutcome::UsageError;
  std::string error;
  int operands = 0;
};

/// Runs getopt_long over argv (argv[0] the verb) with `shortOptions` and
/// `table` (ended by kEndEntry): --help and --version end the parse, a
/// malformed option is a usage error, every other option goes to `take`.
/// Reentrant across calls (getopt's state is reset first); no message is
/// printed.
OptionsParsed parseOptions(int argc, char** argv, const char* shortOptions, const option* table,
                           const TakeOption& take);

/// Carries `ended` into `parsed`: true when the operands are to be read,
/// `parsed` then a usage error until the verb sets it to Run.
template <typename Options>
bool optionsTaken(const OptionsParsed& ended, Parsed<Options>* parsed) {
  parsed->outcome = ended.outcome == ParseOutcome::Run ? ParseOutcome::UsageError : ended.outcome;
  parsed->error = ended.error;
  return ended.outcome == ParseOutcome::Run;
}

/// --tree, --format (text, json), --color and --jobs into their fields:
/// "" when the value is good, else the usage error naming it from `table`.
std::string takeTreeKinds(const option* table, const char* argument, tree::TreeKind (&trees)[2]);
std::string takeReportFormat(const option* table, const char* argument, ReportFormat* format);
std::string takeColorMode(const option* table, const char* argument, ColorMode* mode);
std::string takeJobs(const option* table, const char* argument, unsigned* jobs);

/// argv[first] .. argv[argc - 1] as LEVEL operands appended to `levels`:
/// "", or the usage error of the first that is not one.
std::string takeLevels(int first, int argc, char** argv, std::vector<LevelSelector>* levels);

/// The usage error of a verb's `operands` count when it is wrong, else "":
/// a run of --pairs (`pairs` not empty) takes none, another at least
/// `sets` (1 or 2) SET operands.
std::string operandsError(const std::string& pairs, int operands, int sets);

/// A run of SET1 SET2 [LEVEL...] or of --pairs: argv[first] ..
/// argv[argc - 1] into `sets` and `levels` when `pairs` is empty.  The
/// usage error, or "".
std::string takePairOperands(int first, int argc, char** argv, const std::string& pairs, std::string (&sets)[2],
                             std::vector<LevelSelector>* levels);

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
