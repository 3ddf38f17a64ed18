#include "varnek_tree/option_errors.h"

namespace varnek::cli {

namespace {

const option* optionWithValue(const option* options, int value) {
  for (const option* entry = options; entry->name != nullptr; ++entry) {
    if (entry->val == value) return entry;
  }
  return nullptr;
}

}  // namespace

const char* longOptionName(const option* options, int value) {
  const option* entry = optionWithValue(options, value);
  return entry != nullptr ? entry->name : "?";
}

std::string optionErrorMessage(const option* options, int result, int argc, char** argv) {
  // optopt is 0 for an unknown or ambiguous long option (getopt has stepped
  // past it), else the value of the option at fault or the unknown letter.
  if (optopt == 0) {
    const char* argument = optind - 1 >= 1 && optind - 1 < argc ? argv[optind - 1] : "";
    return std::string("unrecognized option '") + argument + "'";
  }
  const option* entry = optionWithValue(options, optopt);
  if (entry == nullptr) return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
  // Decided by the table, not by `result`: C libraries disagree on which of
  // ':' and '?' an argument given to an option without one returns.
  if (entry->has_arg == no_argument) {
    return std::string("option '--") + entry->name + "' doesn't allow an argument";
  }
  (void)result;
  return std::string("option '--") + entry->name + "' requires an argument";
}

std::string invalidArgumentMessage(const option* options, const char* value, int option, const char* valid) {
  return std::string("invalid argument '") + value + "' for '--" + longOptionName(options, option) + "' (valid: " +
         valid + ")";
}

}  // namespace varnek::cli
