// The vanilla DOOM tree: SEGS, SSECTORS and NODES of 12, 4 and 28 bytes a
// record, every vertex reference into the level's own VERTEXES.  The
// records are decoded by tree/vanilla_records' decoders and widened here
// into the tree model.
#ifndef VARNEK_TREE_VANILLA_READER_H
#define VARNEK_TREE_VANILLA_READER_H

#include <vector>

#include "common/byte_reader.h"
#include "tree/level_data.h"
#include "tree/tree.h"

namespace varnek::tree {

/// Decodes level.segs (12-byte records), level.ssectors (4) and level.nodes (28) into `tree`
/// (format Vanilla; vertices = level.ownVertices, ownVertexCount = their count; child bit 15 =
/// subsector; seg linedef/side/v1/v2 as stored; lumpBytes = the three lumps' sizes).
/// A seg side outside 0..255 is kept as 255, so that it still reads as neither front nor back.
/// A lump that is not a whole number of records is an error (one finding per such lump) and the
/// outcome is Invalid with `tree` left empty.  Ranges (children, vertices, linedefs) are not
/// checked here: that is the integrity check's work.
ReadOutcome readVanillaTree(const LevelData& level, Tree* tree, Findings* findings);

/// The nodes and their boxes of every whole 28-byte NODES record in `bytes`, into `nodes` and
/// `boxes` (resized to their count).  GL nodes V1 to V3 store their GL_NODES in this layout.
void readVanillaNodes(ByteSpan bytes, std::vector<TreeNode>* nodes, std::vector<NodeBoxes>* boxes);

/// The subsectors of every whole 4-byte SSECTORS record in `bytes`, into `subsectors` (resized
/// to their count).  GL nodes V1 and V2 store their GL_SSECT in this layout.
void readVanillaSubsectors(ByteSpan bytes, std::vector<TreeSubsector>* subsectors);

}  // namespace varnek::tree

#endif
