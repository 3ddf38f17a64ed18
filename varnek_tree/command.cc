/*
 * Picks the verb from the first argument and returns the exit status of the program. Each verb has
 * a parser and a run function, and runVerb joins them: the parser's outcome decides whether the
 * verb runs, the help or version is printed, or the usage error is told. Output and messages go
 * through the Io that the caller passes in. Bad usage and a failed write of the help or version
 * both end in status 2.
 */
#include "varnek_tree/command.h"

#include <cstring>

#include "varnek_tree/check_command.h"
#include "varnek_tree/diff_command.h"
#include "varnek_tree/draw_command.h"
#include "varnek_tree/options.h"
#include "varnek_tree/report_command.h"
#include "varnek_tree/stats_command.h"

#ifndef VARNEK_TREE_VERSION
// Used when the build does not define a version itself.
#define VARNEK_TREE_VERSION "0.0.0"
#endif

namespace varnek::cli {
namespace {

// Returns the exit status as well as writing the message, so that callers can end with it
// directly.
int usageError(const Io& io, const std::string& message) {
  writeErr(io, "varnek-tree: " + message + "\nTry 'varnek-tree --help' for more information.\n");
  return 2;
}

// The help or the version, which fail like any report when standard output
// cannot take them (closed, or a full disk).
int writeInfo(const Io& io, const std::string& text) {
  if (writeOut(io, text)) return 0;
  writeErr(io, "varnek-tree: write error on standard output\n");
  return 2;
}

}  // namespace

// The macro must be a string literal, since it is joined to its neighbours at compile time; with
// the default the text is "varnek-tree 0.0.0" and a newline.
std::string versionText() { return "varnek-tree " VARNEK_TREE_VERSION "\n"; }

// Adjacent literals join into one string, so each line has to carry its own newline. The columns
// are lined up by hand with spaces.
std::string helpText() {
  return "Usage: varnek-tree diff [OPTIONS] SET1 SET2 [LEVEL...]\n"
         "  or:  varnek-tree diff [OPTIONS] --pairs=FILE\n"
         "  or:  varnek-tree stats [OPTIONS] SET [SET2] [LEVEL...]\n"
         "  or:  varnek-tree stats [OPTIONS] --pairs=FILE\n"
         "  or:  varnek-tree check [OPTIONS] SET [LEVEL...]\n"
         "  or:  varnek-tree check [OPTIONS] --pairs=FILE\n"
         "  or:  varnek-tree draw [OPTIONS] SET [SET2] LEVEL -o FILE.svg\n"
         "  or:  varnek-tree report [OPTIONS] SET1 SET2 [LEVEL...] -o DIR\n"
         "  or:  varnek-tree report [OPTIONS] --pairs=FILE -o DIR\n"
         "Compare the BSP node trees of the levels of two sets of WAD files, measure\n"
         "them (stats), check that they are sound (check), draw a level's partitions\n"
         "and the differing subtrees (draw), or write the comparison as HTML pages to\n"
         "look at (report).\n"
         "\n"
         "A SET is one WAD file or several joined by '+', later ones merged over the\n"
         "earlier; a name without an extension gets '.wad'.  A LEVEL is a level name\n"
         "(MAP01, E1M1, any marker name) or a range of numbered names (map03-map07,\n"
         "e2m1-e2m4), in any case.  Without levels, every level of SET1 is compared.\n"
         "\n"
         "Options:\n"
         "      --tree=KIND       the tree to read: normal (default) or gl; or one per\n"
         "                        set, as normal,gl (check: both trees of each level)\n"
         "      --format=FORMAT   text (default) or json (JSON Lines); for stats also csv\n"
         "  -j, --jobs=N          read and compare levels on N threads (default: stats,\n"
         "                        check, report one per core, diff one per 8 MB of tree\n"
         "                        lumps, at most one per core); the report is the same\n"
         "      --pairs=FILE      diff, stats, report: take each line's SET1 SET2\n"
         "                        [LEVEL...] of FILE, as one batch; check: each line's\n"
         "                        SET [LEVEL...]\n"
         "  -q, --quiet           diff, check: write no report; the exit status tells;\n"
         "                        report: write no summary line\n"
         "      --color[=WHEN]    diff, check: colour the report: auto (default), always,\n"
         "                        never\n"
         "      --regions         diff: compare the trees by their leaves too\n"
         "      --regions[=WHEN]  draw: fill the leaves that differ: on (default) or off\n"
         "                        (off: the subtrees that differ)\n"
         "      --check           draw: outline the subsectors and nodes with findings\n"
         "      --depth=N         draw: only the top N levels of the tree\n"
         "  -o, --output=FILE     draw: the SVG file to write ('-': standard output);\n"
         "                        report: the folder of the pages, made if need be\n"
         "      --help            show this help and exit\n"
         "      --version         show the version and exit\n"
         "\n"
         "Exit status: 0 if every level is the same (check: sound), 1 if any differs\n"
         "(check: any finding), 2 on trouble (a file that does not open, a missing or\n"
         "invalid level, an unsupported tree, no level at all).\n"
         "See varnek-tree(1) for the report and the JSON schema.\n";
}

namespace {

// Options is deduced from both the parsed arguments and the run function, so a verb whose parser
// and run function disagree does not compile.
template <typename Options>
int runVerb(const Parsed<Options>& parsed, const Io& io, int (*run)(const Options&, const Io&)) {
  switch (parsed.outcome) {
    case ParseOutcome::Help: return writeInfo(io, helpText());
    case ParseOutcome::Version: return writeInfo(io, versionText());
    case ParseOutcome::Run: return run(parsed.options, io);
    // Leaves the switch for the usage error below, which prints the parser's message. With no
    // default case, a compiler can warn when an outcome is added but not handled here.
    case ParseOutcome::UsageError: break;
  }
  return usageError(io, parsed.error);
}

}  // namespace

int runVarnekTree(int argc, char** argv, const Io& io) {
  // Also guards the read of argv[1] below, which holds an argument only when argc is at least 2.
  if (argc < 2) return usageError(io, "missing command");
  const char* verb = argv[1];
  // Only the first argument is looked at here. In `varnek-tree check --help` the option goes to
  // the verb's own parser, and the help is then printed by runVerb.
  if (std::strcmp(verb, "--help") == 0) {
    return writeInfo(io, helpText());
  }
  if (std::strcmp(verb, "--version") == 0) {
    return writeInfo(io, versionText());
  }
  // The arguments are shifted by one so that a parser finds its verb at argv[0]: `varnek-tree
  // check a.wad MAP01` has an argc of 4, and parseCheckArguments gets 3, starting at "check".
  if (std::strcmp(verb, "diff") == 0) return runVerb(parseDiffArguments(argc - 1, argv + 1), io, runDiff);
  if (std::strcmp(verb, "stats") == 0) return runVerb(parseStatsArguments(argc - 1, argv + 1), io, runStats);
  if (std::strcmp(verb, "check") == 0) return runVerb(parseCheckArguments(argc - 1, argv + 1), io, runCheck);
  if (std::strcmp(verb, "draw") == 0) return runVerb(parseDrawArguments(argc - 1, argv + 1), io, runDraw);
  if (std::strcmp(verb, "report") == 0) return runVerb(parseReportArguments(argc - 1, argv + 1), io, runReport);
  // Reached when no verb matched. A leading dash only changes the wording: "-x" is an unrecognized
  // option, "chek" an unknown command, and so is an empty argument, whose first character is the
  // terminator. Both return 2.
  if (verb[0] == '-') return usageError(io, std::string("unrecognized option '") + verb + "'");
  return usageError(io, std::string("unknown command '") + verb + "'");
}

}  // namespace varnek::cli
