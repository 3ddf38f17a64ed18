// The messages of usage errors that getopt_long reports, written here with
// opterr off: getopt's own texts differ between C libraries (MinGW's says
// "requires an argument" for --quiet=yes, where glibc's says "doesn't allow
// an argument"), and the tool's texts must not.
#ifndef VARNEK_VARNEK_TREE_OPTION_ERRORS_H
#define VARNEK_VARNEK_TREE_OPTION_ERRORS_H

#include <getopt.h>

#include <string>

namespace varnek::cli {

/// The long name of the option whose value is `value` in `options` (ended by
/// an all-null entry), or "?".
const char* longOptionName(const option* options, int value);

/// The message for what getopt_long just returned as `result` (':' or '?'),
/// from `options` and getopt's optopt and optind, without the program's
/// name: "option '--tree' requires an argument", "option '--quiet' doesn't
/// allow an argument", "unrecognized option '--nope'", "invalid option --
/// 'x'".
std::string optionErrorMessage(const option* options, int result, int argc, char** argv);

/// "invalid argument 'VALUE' for '--NAME' (valid: VALID)", NAME the long
/// name of the option whose value is `option` in `options`.
std::string invalidArgumentMessage(const option* options, const char* value, int option, const char* valid);

}  // namespace varnek::cli

#endif
