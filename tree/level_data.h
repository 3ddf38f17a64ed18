// The bytes of one level's lumps that the tree readers decode, gathered
// from a WAD set (tree/level_index.h) or built straight from bytes by tests
// and fuzzers.  Readers see nothing but this: no file, no WAD.
#ifndef VARNEK_TREE_LEVEL_DATA_H
#define VARNEK_TREE_LEVEL_DATA_H

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "tree/tree.h"

namespace varnek::tree {

/// One lump of the level: whether the level has it (a lump of 0 bytes is
/// present), and its bytes as far as the file holds them.
struct LumpData {
  bool present = false;
  std::vector<uint8_t> bytes;

  ByteSpan span() const { return ByteSpan(bytes.data(), bytes.size()); }
};

struct LevelData {
  std::string name;   // the marker's name, upper case
  bool udmf = false;  // a TEXTMAP level

  // The level's own geometry: VERTEXES decoded, or the vertex blocks of
  // TEXTMAP; and the number of its lines (LINEDEFS records or TEXTMAP
  // linedef blocks), which seg linedef references are checked against.
  std::vector<TreeVertex> ownVertices;
  uint32_t lineCount = 0;

  // Binary levels.
  LumpData segs, ssectors, nodes;
  // UDMF levels: the tree (always of the GL family).
  LumpData znodes;
  // glBSP's GL lumps, found through the level's GL marker.
  LumpData glMarker, glVert, glSegs, glSsect, glNodes;

  // Room for readLevelData's own use (the bytes of VERTEXES or TEXTMAP on
  // their way to ownVertices), kept with the rest when a LevelData is
  // reused from level to level.  Readers never look at it.
  std::vector<uint8_t> scratch;
};

/// Empties `tree` as a reader gives up on it, keeping the room of its
/// vectors.  The readers resize each vector they fill to its count and
/// write every field of every record, so that a Tree decoded level after
/// level neither allocates nor value-initialises records it already holds.
inline void clearTree(Tree* tree) {
  tree->format = TreeFormat::Vanilla;
  tree->nodes.clear();
  tree->boxes.clear();
  tree->subsectors.clear();
  tree->segs.clear();
  tree->vertices.clear();
  tree->ownVertexCount = 0;
  tree->lumpBytes = 0;
}

}  // namespace varnek::tree

#endif
