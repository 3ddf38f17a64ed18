// The varnek-tree program as a function: the verb picked from the command
// line, --help and --version, and usage errors.
#ifndef VARNEK_VARNEK_TREE_COMMAND_H
#define VARNEK_VARNEK_TREE_COMMAND_H

#include <string>

#include "varnek_tree/io.h"

namespace varnek::cli {

/// "varnek-tree VERSION\n".
std::string versionText();

/// The --help text.
std::string helpText();

/// Runs `varnek-tree` with `argv` (argv[0] the program, argv[argc] null) and
/// returns the exit status; usage errors give 2 after the message and a
/// hint on standard error.
int runVarnekTree(int argc, char** argv, const Io& io);

}  // namespace varnek::cli

#endif
