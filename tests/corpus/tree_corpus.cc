/*
 * Opens the built WADs, decodes single trees out of them and judges whether a tree came out as its
 * build should give it. A request passes from corpusTree to load, which takes the WAD from
 * openBuild, finds the level and decodes the tree of the wanted kind. A failure before decoding
 * becomes a LoadedTree with status Missing and an error finding, which checkSound later turns into
 * text for the test. Opened WADs stay for the whole process, decoded trees only while the same
 * level is asked for.
 */
#include "tests/corpus/tree_corpus.h"

#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "compare/tree_diff.h"
#include "tests/corpus/corpus_files.h"
#include "tests/corpus/level_lumps.h"
#include "tree/wad_set.h"
#include "wad/file_spec.h"

namespace varnek::corpus {

namespace {

using tree::LoadedTree;
using tree::LoadStatus;
using tree::Severity;
using tree::TreeKind;

struct OpenWad {
  tree::WadSet set;
  tree::LevelList levels;
  std::string failure;  // why the WAD could not be opened
};

// Built WADs, opened on first use and kept: a directory and its index are
// small, and every test of a process asks for the same few dozen files.
const OpenWad& openBuild(const std::string& source, const std::string& command) {
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<OpenWad>> open;
  // A new key gives a null slot, filled before the opening is tried, so a failed opening is
  // remembered too and not tried again.
  std::unique_ptr<OpenWad>& wad = open[{source, command}];
  if (wad) return *wad;
  wad = std::make_unique<OpenWad>();
  const std::string path = builtPath(source, command);
  std::string error;
  if (path.empty()) {
    wad->failure = "the corpus builds no " + source + " with \"" + command + "\"";
  } else if (!tree::openWadSet(path, PathSyntax::Posix, &wad->set, &error)) {
    wad->failure = error + " (the fixture corpus_setup writes " + path + ")";
  } else {
    tree::Findings warnings;
    wad->levels = tree::indexLevels(wad->set, &warnings);
  }
  return *wad;
}

LoadedTree missing(const std::string& why) {
  LoadedTree loaded;
  loaded.status = LoadStatus::Missing;
  loaded.findings.push_back({Severity::Error, why});
  return loaded;
}

LoadedTree load(const TreeRef& ref, const std::string& level) {
  const OpenWad& wad = openBuild(ref.source, ref.command);
  if (!wad.failure.empty()) return missing(wad.failure);
  const tree::LevelRef* found = tree::findLevel(wad.levels, level);
  if (found == nullptr) return missing(level + " is not in " + builtPath(ref.source, ref.command));
  tree::LevelData data;
  tree::Findings findings;
  if (!tree::readLevelData(*found, &data, &findings)) {
    LoadedTree loaded = missing("cannot read " + level);
    loaded.findings.insert(loaded.findings.end(), findings.begin(), findings.end());
    return loaded;
  }
  LoadedTree loaded = tree::loadTree(data, ref.kind);
  // Findings of reading the lumps go ahead of those of decoding, and checkSound weighs both.
  loaded.findings.insert(loaded.findings.begin(), findings.begin(), findings.end());
  return loaded;
}

// The levels whose glbsp GL trees hold subsectors with two segs on one
// edge (a line seg and a miniseg), so that their seg chains do not close.
bool hasOpenChains(const TreeRef& ref, const std::string& level) {
  // A prefix match, so glbsp with options counts as well; the source plays no part.
  return ref.command.rfind("glbsp", 0) == 0 && ref.kind == TreeKind::Gl &&
         (level == "E4M5" || level == "E4M7" || level == "MAP20");
}

}  // namespace

// Spaces become underscores and dashes vanish: "zdbsp -p 17" with a normal tree gives
// "zdbsp_p_17_normal". Case is kept, so -g and -G stay apart.
std::string label(const TreeRef& ref) {
  std::string text;
  for (char c : ref.command) {
    if (c == ' ') {
      text += '_';
    } else if (c != '-') {
      text += c;
    }
  }
  return text + (ref.kind == TreeKind::Gl ? "_gl" : "_normal");
}

std::vector<std::string> iwadLevels(const std::string& iwad) {
  return levelNames(freedoomWad(iwad + ".wad"));
}

// The reference holds until a call names another level, which destroys the stored trees; copy what
// must outlast that. The format is not in the key: it is only an expectation, tested by
// checkSound.
const LoadedTree& corpusTree(const TreeRef& ref, const std::string& level) {
  static std::string current;
  static std::map<std::tuple<std::string, std::string, TreeKind>, LoadedTree> trees;
  if (level != current) {
    trees.clear();
    current = level;
  }
  auto key = std::make_tuple(ref.source, ref.command, ref.kind);
  auto found = trees.find(key);
  // Inserting into a std::map moves no other entry, so references to trees of the same level stay
  // good. A Missing result is kept like any other.
  if (found == trees.end()) found = trees.emplace(key, load(ref, level)).first;
  return found->second;
}

// Null both when the WAD did not open and when it lacks the level.
const tree::LevelRef* corpusLevel(const std::string& source, const std::string& command,
                                  const std::string& level) {
  const OpenWad& wad = openBuild(source, command);
  return wad.failure.empty() ? tree::findLevel(wad.levels, level) : nullptr;
}

std::string checkSound(const LoadedTree& loaded, const TreeRef& ref, const std::string& level) {
  std::string text;
  for (const tree::Finding& finding : loaded.findings) {
    text += std::string("\n  ") + (finding.severity == Severity::Error ? "error: " : "warning: ") +
            finding.message;
  }
  const std::string where = ref.command + " " + (ref.kind == TreeKind::Gl ? "GL" : "normal") +
                            " tree of " + ref.source + " " + level;
  if (loaded.status != LoadStatus::Ok) return where + " does not load:" + text;
  if (loaded.tree.format != ref.format) {
    return where + " decodes as " + tree::formatName(loaded.tree.format) + " instead of " +
           tree::formatName(ref.format);
  }
  if (tree::hasError(loaded.findings)) return where + " has errors:" + text;
  // Errors have returned above, so what remains are warnings. The two sides are equal in both bad
  // cases: open chains expected but nothing found, or none expected and something found.
  if (hasOpenChains(ref, level) == loaded.findings.empty()) {
    return where + (loaded.findings.empty() ? " has no warning of its open seg chains"
                                            : " has warnings:" + text);
  }
  return "";
}

size_t treeDifferences(const tree::Tree& a, const tree::Tree& b) {
  tree::TreeDiff diff;
  tree::diffTrees(a, b, &diff);
  return diff.differences.size();
}

}  // namespace varnek::corpus
