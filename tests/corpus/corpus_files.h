// The corpus of real files: Freedoom's IWADs, the node builders, and the
// WADs that the corpus fixture (build_corpus) makes from them once per test
// run, all in one folder.  The fixture and the tests share this table, so a
// test can only ask for a file that the fixture builds.
//
// A build is a source WAD run through one node builder command.  Sources:
// - "freedoom1", "freedoom2": every level of the IWAD and nothing else (the
//   builders see the same levels and write a tenth of the bytes);
// - "longmap1": freedoom2's MAP01 under the marker LONGMAP1, a name too long
//   for a GL marker;
// - "mymap": freedoom2's MAP03 alone, a patch WAD for stacks;
// - "udmf-freedoom2-MAP01", "udmf-freedoom2-MAP07", "udmf-freedoom1-E1M1":
//   the level converted to UDMF under its own name, and the same names with
//   "udmf-shifted-" instead of "udmf-": every vertex moved by (0.5, 0.25).
// Commands are the builder's name and its options as typed, "zdbsp -g -z"
// or "glbsp -v5 -n"; zdbsp runs as `zdbsp OPTIONS -o OUT IN`, glbsp as
// `glbsp OPTIONS IN -o OUT`.
#ifndef VARNEK_TESTS_CORPUS_CORPUS_FILES_H
#define VARNEK_TESTS_CORPUS_CORPUS_FILES_H

#include <string>
#include <vector>

namespace varnek::corpus {

/// The full path of a Freedoom IWAD ("freedoom1.wad", "freedoom2.wad"):
/// $FREEDOOM_DIR or /usr/share/games/doom.
std::string freedoomWad(const std::string& name);

/// The full path of `tool` found on PATH, or "" when it is not there.
std::string findTool(const std::string& tool);

/// What is missing of Freedoom, zdbsp and glbsp, as one message; "" when
/// everything is there.
std::string missingCorpus();

/// True when the environment variable CI is "true": what is missing then
/// is a failure instead of a reason to skip.
bool inCi();

struct Build {
  std::string source;   // "freedoom2", "longmap1", ...
  std::string command;  // "zdbsp -X", "glbsp -v3", ...
  int run = 0;          // 1: a second run of the same command

  /// The file's name in the corpus folder: source, options and run joined,
  /// "freedoom2.zdbsp-g-z.wad", "freedoom2.glbsp-n.run2.wad".
  std::string fileName() const;
};

/// Every build of the corpus.
const std::vector<Build>& corpusBuilds();

/// The folder of the corpus: $VARNEK_CORPUS_DIR, else the one of the build
/// tree the tests were built in.
std::string corpusDir();

/// The source file `source` in `dir`: "source-" + source + ".wad".
std::string sourcePath(const std::string& dir, const std::string& source);

/// The path of a build in corpusDir(); "" when the table holds no such
/// build.  Whether the file is there is the caller's to check.
std::string builtPath(const std::string& source, const std::string& command, int run = 0);

}  // namespace varnek::corpus

#endif
