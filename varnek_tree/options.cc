#include "varnek_tree/options.h"
#include "varnek_tree/option_errors.h"

#include <getopt.h>

#include <cstring>
#include <string_view>

namespace varnek::cli {
namespace {

enum LongOnly : int { kTree = 256, kFormat, kColor, kHelp, kVersion, kPairs, kRegions };

const option kOptions[] = {
    {"tree", required_argument, nullptr, kTree},
    {"format", required_argument, nullptr, kFormat},
    {"color", optional_argument, nullptr, kColor},
    {"quiet", no_argument, nullptr, 'q'},
    {"jobs", required_argument, nullptr, 'j'},
    {"pairs", required_argument, nullptr, kPairs},
    {"regions", no_argument, nullptr, kRegions},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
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
  if (text.empty() || text.size() > 3) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > 256) return false;
  *jobs = value;
  return true;
}

namespace {

ParsedDiff usageError(std::string message) {
  ParsedDiff result;
  result.outcome = ParseOutcome::UsageError;
  result.error = std::move(message);
  return result;
}

ParsedDiff invalidArgument(const char* value, int option, const char* valid) {
  return usageError(invalidArgumentMessage(kOptions, value, option, valid));
}

}  // namespace

ParsedDiff parseDiffArguments(int argc, char** argv) {
  ParsedDiff parsed;
  DiffOptions& options = parsed.options;
  // optind 0 makes GNU getopt start afresh, for a second parse in one process.
  optind = 0;
  opterr = 0;
  for (;;) {
    int value = getopt_long(argc, argv, ":qj:", kOptions, nullptr);
    if (value == -1) break;
    switch (value) {
      case kTree:
        if (!parseTreeKinds(optarg, options.trees)) {
          return invalidArgument(optarg, kTree, "normal, gl, normal,gl, gl,normal");
        }
        break;
      case kFormat:
        if (!parseReportFormat(optarg, &options.format)) return invalidArgument(optarg, kFormat, "text, json");
        break;
      case kColor:
        if (!parseColorMode(optarg, &options.color)) return invalidArgument(optarg, kColor, "auto, always, never");
        break;
      case 'q': options.quiet = true; break;
      case 'j':
        if (!parseJobs(optarg, &options.jobs)) return invalidArgument(optarg, 'j', "1 to 256");
        break;
      case kPairs: options.pairs = optarg; break;
      case kRegions: options.regions = true; break;
      case kHelp: parsed.outcome = ParseOutcome::Help; return parsed;
      case kVersion: parsed.outcome = ParseOutcome::Version; return parsed;
      default:
        return usageError(optionErrorMessage(kOptions, value, argc, argv));
    }
  }
  int operands = argc - optind;
  if (!options.pairs.empty()) {
    if (operands != 0) return usageError("--pairs takes no SET or LEVEL operands");
    parsed.outcome = ParseOutcome::Run;
    return parsed;
  }
  if (operands < 2) return usageError(operands == 0 ? "missing SET1 and SET2" : "missing SET2");
  options.sets[0] = argv[optind];
  options.sets[1] = argv[optind + 1];
  for (int i = optind + 2; i < argc; ++i) {
    LevelSelector selector;
    std::string error;
    if (!parseLevelSelector(argv[i], &selector, &error)) return usageError(error);
    options.levels.push_back(std::move(selector));
  }
  parsed.outcome = ParseOutcome::Run;
  return parsed;
}

}  // namespace varnek::cli
