/*
 * Turns the arguments of the diff verb into a DiffOptions, handing mistakes back as text rather
 * than printing them. parseDiffArguments has parseOptions walk the arguments with getopt_long, and
 * a callback passes each value to a take function, which wraps a parse function returning bool and
 * words its failure. An empty string means success all along this path. Operands are read only
 * after the options have ended, because --pairs decides whether they are allowed. getopt keeps its
 * state in globals, so two parses must not overlap.
 */
#include "varnek_tree/options.h"
#include "varnek_tree/option_errors.h"

#include <getopt.h>

#include <cstring>
#include <string_view>

namespace varnek::cli {
namespace {

// The entries for --quiet and --jobs carry 'q' and 'j' as their values, so the long and short
// spellings reach the same case in parseDiffArguments. kEndEntry has to stay last, since lookups
// stop at its null name.
const option kOptions[] = {
    kTreeEntry, kFormatEntry, kColorEntry, kQuietEntry, kJobsEntry, kPairsEntry,
    {"regions", no_argument, nullptr, kVerbOption},
    kHelpEntry, kVersionEntry, kEndEntry,
};

bool treeKind(std::string_view text, tree::TreeKind* kind) {
  if (text == "normal") {
    *kind = tree::TreeKind::Normal;
  } else if (text == "gl") {
    *kind = tree::TreeKind::Gl;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool parseTreeKinds(std::string_view text, tree::TreeKind (&trees)[2]) {
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    if (!treeKind(text, &trees[0])) return false;
    trees[1] = trees[0];
    return true;
  }
  // Only the first comma splits, so "normal,gl,gl" leaves "gl,gl" as the second half and fails, as
  // does the empty half of "normal,". trees[0] may already be overwritten when this returns false.
  return treeKind(text.substr(0, comma), &trees[0]) && treeKind(text.substr(comma + 1), &trees[1]);
}

bool parseReportFormat(const char* text, ReportFormat* format) {
  if (std::strcmp(text, "text") == 0) {
    *format = ReportFormat::Text;
  } else if (std::strcmp(text, "json") == 0) {
    *format = ReportFormat::Json;
  } else {
    return false;
  }
  return true;
}

bool parseColorMode(const char* text, ColorMode* mode) {
  // A bare --color arrives as null, because getopt takes an optional argument only when it is
  // attached with '='. In "--color never" the word never is left as an operand.
  if (text == nullptr || std::strcmp(text, "always") == 0) {
    *mode = ColorMode::Always;
  } else if (std::strcmp(text, "auto") == 0) {
    *mode = ColorMode::Auto;
  } else if (std::strcmp(text, "never") == 0) {
    *mode = ColorMode::Never;
  } else {
    return false;
  }
  return true;
}

bool parseJobs(std::string_view text, unsigned* jobs) {
  // Three digits at most keep the value at or below 999, so the sum below cannot overflow. Leading
  // zeros count towards the length: "007" gives 7, "0256" is refused.
  if (text.empty() || text.size() > 3) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // Zero is refused here, so a 0 in DiffOptions::jobs can only be the default.
  if (value < 1 || value > 256) return false;
  *jobs = value;
  return true;
}

OptionsParsed parseOptions(int argc, char** argv, const char* shortOptions, const option* table,
                           const TakeOption& take) {
  OptionsParsed parsed;
  // optind 0 makes GNU getopt start afresh, for a second parse in one process.
  optind = 0;
  opterr = 0;
  for (;;) {
    int value = getopt_long(argc, argv, shortOptions, table, nullptr);
    if (value == -1) break;
    // Whichever comes first wins: "--help --jobs=0" ends as Help, "--jobs=0 --help" as a usage
    // error.
    if (value == kHelpOption || value == kVersionOption) {
      parsed.outcome = value == kHelpOption ? ParseOutcome::Help : ParseOutcome::Version;
      return parsed;
    }
    parsed.error = value == ':' || value == '?' ? optionErrorMessage(table, value, argc, argv) : take(value, optarg);
    // The outcome is still the UsageError that OptionsParsed starts with.
    if (!parsed.error.empty()) return parsed;
  }
  parsed.outcome = ParseOutcome::Run;
  parsed.operands = optind;
  return parsed;
}

std::string takeTreeKinds(const option* table, const char* argument, tree::TreeKind (&trees)[2]) {
  if (parseTreeKinds(argument, trees)) return "";
  return invalidArgumentMessage(table, argument, kTreeOption, "normal, gl, normal,gl, gl,normal");
}

std::string takeReportFormat(const option* table, const char* argument, ReportFormat* format) {
  if (parseReportFormat(argument, format)) return "";
  return invalidArgumentMessage(table, argument, kFormatOption, "text, json");
}

std::string takeColorMode(const option* table, const char* argument, ColorMode* mode) {
  if (parseColorMode(argument, mode)) return "";
  return invalidArgumentMessage(table, argument, kColorOption, "auto, always, never");
}

std::string takeJobs(const option* table, const char* argument, unsigned* jobs) {
  if (parseJobs(argument, jobs)) return "";
  // The lookup by 'j' finds the long name, so a bad "-j 257" is reported as '--jobs' too.
  return invalidArgumentMessage(table, argument, 'j', "1 to 256");
}

std::string takeLevels(int first, int argc, char** argv, std::vector<LevelSelector>* levels) {
  for (int i = first; i < argc; ++i) {
    LevelSelector selector;
    std::string error;
    if (!parseLevelSelector(argv[i], &selector, &error)) return error;
    levels->push_back(std::move(selector));
  }
  return "";
}

std::string operandsError(const std::string& pairs, int operands, int sets) {
  if (!pairs.empty()) return operands != 0 ? "--pairs takes no SET or LEVEL operands" : "";
  if (operands >= sets) return "";
  if (sets == 1) return "missing SET";
  return operands == 0 ? "missing SET1 and SET2" : "missing SET2";
}

std::string takePairOperands(int first, int argc, char** argv, const std::string& pairs, std::string (&sets)[2],
                             std::vector<LevelSelector>* levels) {
  std::string error = operandsError(pairs, argc - first, 2);
  // With --pairs and no operands this returns "" and leaves the sets untouched. Past this line at
  // least two operands exist, which makes both reads below valid.
  if (!error.empty() || !pairs.empty()) return error;
  sets[0] = argv[first];
  sets[1] = argv[first + 1];
  return takeLevels(first + 2, argc, argv, levels);
}

ParsedDiff parseDiffArguments(int argc, char** argv) {
  ParsedDiff parsed;
  DiffOptions& options = parsed.options;
  // The leading ':' in the short options makes getopt return ':' rather than '?' for a missing
  // argument.
  OptionsParsed ended = parseOptions(argc, argv, ":qj:", kOptions, [&](int value, const char* argument) {
    switch (value) {
      case kTreeOption: return takeTreeKinds(kOptions, argument, options.trees);
      case kFormatOption: return takeReportFormat(kOptions, argument, &options.format);
      case kColorOption: return takeColorMode(kOptions, argument, &options.color);
      case 'j': return takeJobs(kOptions, argument, &options.jobs);
      case 'q': options.quiet = true; break;
      case kPairsOption: options.pairs = argument; break;
      case kVerbOption: options.regions = true; break;
    }
    return std::string();
  });
  if (!optionsTaken(ended, &parsed)) return parsed;
  parsed.error = takePairOperands(ended.operands, argc, argv, options.pairs, options.sets, &options.levels);
  if (!parsed.error.empty()) return parsed;
  parsed.outcome = ParseOutcome::Run;
  return parsed;
}

}  // namespace varnek::cli
