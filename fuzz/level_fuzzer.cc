// A whole level's tree lumps through loadTree, for the normal and the GL
// tree, whichever formats the lumps' signatures name: the reader choice,
// the readers and the integrity check together.  A tree loaded Ok must pass
// the plain reference rules and have every partition a line, and goes
// through the diff checks of tree_oracle.h; the two trees of the level are
// also diffed against each other.
//
// Input (fuzz_input.h): a pick byte for the diff check, a flags byte (bit 0:
// a UDMF level), the level head, then SEGS, SSECTORS, NODES, ZNODES,
// GL_VERT, GL_SEGS, GL_SSECT and GL_NODES as chunks.
#include <algorithm>
#include <cstdint>

#include "compare/tree_diff.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/tree_oracle.h"
#include "tree/load_tree.h"

using namespace varnek;
using tree::LoadStatus;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input(ByteSpan(data, size));
  const uint8_t pick = input.u8();
  tree::LevelData level;
  fuzz::readLevelInput(input, &level);

  const tree::LoadedTree normal = tree::loadTree(level, tree::TreeKind::Normal);
  fuzz::checkLoadedTree(normal, level.lineCount, false, pick);
  const tree::LoadedTree gl = tree::loadTree(level, tree::TreeKind::Gl);
  fuzz::checkLoadedTree(gl, level.lineCount, true, pick);
  if (normal.status == LoadStatus::Ok && gl.status == LoadStatus::Ok) {
    tree::TreeDiff diff;
    tree::diffTrees(normal.tree, gl.tree, &diff);
    if (diff.pairsCompared > std::min(normal.tree.nodes.size(), gl.tree.nodes.size())) {
      __builtin_trap();
    }
  }
  return 0;
}
