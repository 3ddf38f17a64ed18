/*
 * Holds the table of corpus builds and works out, partly from environment variables, where inputs,
 * tools and results lie. makeBuilds fills the table once, and builtPath searches it by source,
 * command and run before joining corpusDir() with the build's file name. The path functions only
 * put strings together; findTool and missingCorpus are the ones that look at the disk.
 */
#include "tests/corpus/corpus_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace varnek::corpus {

namespace {

bool isFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::vector<Build> makeBuilds() {
  std::vector<Build> builds;
  for (const char* iwad : {"freedoom1", "freedoom2"}) {
    for (const char* options : {"", "-X", "-z", "-Z", "-g", "-G", "-G -X", "-G -z", "-g -z", "-x",
                                "-x -X", "-g -5", "-p 17"}) {
      // An empty option gives the bare command without a trailing blank, because builtPath
      // compares the text exactly: "zdbsp " would not be found as "zdbsp".
      builds.push_back({iwad, *options ? std::string("zdbsp ") + options : "zdbsp"});
    }
    for (const char* options : {"", "-v1", "-v3", "-v5", "-n", "-v5 -n"}) {
      builds.push_back({iwad, *options ? std::string("glbsp ") + options : "glbsp"});
    }
    // The second runs: a builder must match itself.
    builds.push_back({iwad, "zdbsp", 1});
    builds.push_back({iwad, "glbsp -n", 1});
  }
  builds.push_back({"longmap1", "glbsp"});
  builds.push_back({"longmap1", "zdbsp -g"});
  builds.push_back({"mymap", "zdbsp"});
  for (const char* level : {"freedoom2-MAP01", "freedoom2-MAP07", "freedoom1-E1M1"}) {
    for (const char* kind : {"udmf-", "udmf-shifted-"}) {
      builds.push_back({kind + std::string(level), "zdbsp"});
      builds.push_back({kind + std::string(level), "zdbsp -z"});
    }
  }
  return builds;
}

}  // namespace

std::string freedoomWad(const std::string& name) {
  const char* dir = std::getenv("FREEDOOM_DIR");
  return std::string(dir && *dir ? dir : "/usr/share/games/doom") + "/" + name;
}

std::string findTool(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // `<=` lets an empty last entry count: for "/usr/bin:" the second round starts at 9, the
  // string's length, and yields "", which stands for the current folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + tool;
    // access also grants X_OK on folders that may be entered, so isFile has to rule them out.
    if (access(candidate.c_str(), X_OK) == 0 && isFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

std::string missingCorpus() {
  std::string missing;
  auto add = [&missing](const std::string& what) {
    missing += missing.empty() ? "missing: " : ", ";
    missing += what;
  };
  for (const char* wad : {"freedoom1.wad", "freedoom2.wad"}) {
    if (!isFile(freedoomWad(wad))) add(freedoomWad(wad));
  }
  for (const char* tool : {"zdbsp", "glbsp"}) {
    if (findTool(tool).empty()) add(std::string(tool) + " on PATH");
  }
  return missing;
}

bool inCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Spaces vanish, so "glbsp -n" with run 1 on "freedoom1" becomes "freedoom1.glbsp-n.run2.wad".
// Commands differing only in spaces would share one file.
std::string Build::fileName() const {
  std::string name = source + ".";
  for (char c : command) {
    if (c != ' ') name += c;
  }
  if (run > 0) name += ".run" + std::to_string(run + 1);
  return name + ".wad";
}

const std::vector<Build>& corpusBuilds() {
  static const std::vector<Build> builds = makeBuilds();
  return builds;
}

std::string corpusDir() {
  const char* dir = std::getenv("VARNEK_CORPUS_DIR");
  // A variable set to the empty string counts as unset.
  if (dir && *dir) return dir;
#ifdef VARNEK_CORPUS_DEFAULT_DIR
  return VARNEK_CORPUS_DEFAULT_DIR;
#else
  return "corpus";
#endif
}

std::string sourcePath(const std::string& dir, const std::string& source) {
  return dir + "/source-" + source + ".wad";
}

std::string builtPath(const std::string& source, const std::string& command, int run) {
  for (const Build& build : corpusBuilds()) {
    // Options have to come in the table's order: "glbsp -v5 -n" is found, "glbsp -n -v5" gives "".
    if (build.source == source && build.command == command && build.run == run) {
      return corpusDir() + "/" + build.fileName();
    }
  }
  return "";
}

}  // namespace varnek::corpus
