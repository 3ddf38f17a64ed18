// The trees of the corpus's builds as the tree layer reads them: through a
// WAD set, the level index, readLevelData and loadTree.  Each built WAD is
// opened and indexed once per process; the trees of one level are decoded
// once and kept until a test asks for another level, so that tests ordered
// level by level decode every tree once and never hold the whole corpus.
#ifndef VARNEK_TESTS_CORPUS_TREE_CORPUS_H
#define VARNEK_TESTS_CORPUS_TREE_CORPUS_H

#include <string>
#include <vector>

#include "tree/level_index.h"
#include "tree/load_tree.h"
#include "tree/tree.h"

namespace varnek::corpus {

/// One tree of a build: the build (corpus_files.h), which of its trees, and
/// the format it must decode as.
struct TreeRef {
  std::string source;   // "freedoom1", "freedoom2", "longmap1", ...
  std::string command;  // "zdbsp -G -X"
  tree::TreeKind kind = tree::TreeKind::Normal;
  tree::TreeFormat format = tree::TreeFormat::Vanilla;
};

/// A name for test names: the command's words and the kind joined by '_',
/// dashes dropped ("zdbsp_G_X_gl").
std::string label(const TreeRef& ref);

/// The levels of one IWAD, "freedoom1" or "freedoom2", in directory order;
/// empty without Freedoom.
std::vector<std::string> iwadLevels(const std::string& iwad);

/// The tree `ref` names in level `level` of its build's WAD.  Findings of
/// readLevelData come first in `findings`.  When the build's file or the
/// level is missing, the status is Missing and the one finding says which.
/// The reference stays valid until a call for another level.
const tree::LoadedTree& corpusTree(const TreeRef& ref, const std::string& level);

/// The level `level` of the WAD that `source` built by `command` is, as the
/// index found it; null when the file or the level is missing.  Valid for
/// the whole process.
const tree::LevelRef* corpusLevel(const std::string& source, const std::string& command,
                                  const std::string& level);

/// Checks that `loaded` is sound as the corpus's trees are: status Ok, the
/// format of `ref`, no error; and warnings exactly where the real files
/// hold flaws (glbsp's GL trees of E4M5, E4M7 and MAP20 leave a few seg
/// chains open).  Returns "" or what is wrong.
std::string checkSound(const tree::LoadedTree& loaded, const TreeRef& ref,
                       const std::string& level);

/// The differences of the exact walk of `a` against `b`.
size_t treeDifferences(const tree::Tree& a, const tree::Tree& b);

}  // namespace varnek::corpus

#endif
