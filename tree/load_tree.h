// Reading one tree of a level, whichever format holds it.
//
// A level may carry two trees: the normal one (SEGS, SSECTORS and NODES,
// vanilla or ZDoom's XNOD/ZNOD in NODES) and a GL one (ZDoom's XGLN family
// in SSECTORS, glBSP's GL_ lumps, or, for a UDMF level, ZNODES).  Which one
// is read is always the caller's choice; nothing falls back to the other.
#ifndef VARNEK_TREE_LOAD_TREE_H
#define VARNEK_TREE_LOAD_TREE_H

#include "tree/level_data.h"
#include "tree/tree.h"

namespace varnek::tree {

enum class TreeKind : uint8_t { Normal, Gl };

enum class LoadStatus : uint8_t {
  Ok,           // decoded and sound (warnings may be in the findings)
  Missing,      // the level holds no tree of this kind
  Unsupported,  // recognised, but a format this tool does not read ("xNd4", "gNd4")
  Invalid,      // damaged: the findings say where
};

struct LoadedTree {
  LoadStatus status = LoadStatus::Missing;
  Tree tree;
  Findings findings;  // for Missing and Unsupported one finding says why
};

/// Decodes the tree of `kind` from `level` and checks its integrity.
LoadedTree loadTree(const LevelData& level, TreeKind kind);

/// The same into `tree` (replaced; empty unless the status is Ok or
/// Invalid after the integrity check), with what it finds appended to
/// `findings`.  The tree's vectors keep their room: one Tree loaded level
/// after level allocates only when a level outgrows the ones before.
LoadStatus loadTree(const LevelData& level, TreeKind kind, Tree* tree, Findings* findings);

}  // namespace varnek::tree

#endif
