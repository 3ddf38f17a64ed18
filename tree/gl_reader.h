// The reader of glBSP's GL node lumps (GL_VERT, GL_SEGS, GL_SSECT,
// GL_NODES) in every version that node builders write: V1, V2, V3 and V5
// as glbsp lays them out, and the V5 shape that zdbsp writes instead.
#ifndef VARNEK_TREE_GL_READER_H
#define VARNEK_TREE_GL_READER_H

#include "tree/level_data.h"
#include "tree/tree.h"

namespace varnek::tree {

/// Decodes the GL tree held in level.glVert, glSegs, glSsect and glNodes
/// into `tree` (replacing what it held) and returns Ok, Unsupported or
/// Invalid.
///
/// The version: GL_SEGS starting "gNd3" is V3 (GL_VERT then starts "gNd2",
/// as glbsp writes it, or "gNd3"); otherwise GL_VERT "gNd5" is V5, "gNd4" is
/// unsupported, "gNd2" is V2, and no signature is V1.  A V5 whose GL_SEGS
/// holds 20 bytes for each seg that GL_SSECT names and whose GL_NODES holds
/// 40 bytes for each node (subsectors - 1) is zdbsp's shape (GlV5Zdbsp):
/// 20-byte segs with 32-bit linedefs, and only the first size / 40 records
/// of GL_NODES are nodes.
///
/// The tree: vertices = level.ownVertices (ownVertexCount = their count),
/// then the GL vertices (V1 integers, V2 on 16.16 as stored).  A seg vertex
/// with the version's GL flag (bit 15 in V1/V2, bit 30 in V3, bit 31 in V5)
/// is ownVertexCount + the other bits; without it, the index of an own
/// vertex.  Linedef 0xFFFF (zdbsp's V5: 0xFFFFFFFF) is kNoLineDef, partner
/// 0xFFFF (V3, V5: 0xFFFFFFFF) kNoPartner.  Partitions are integers in every
/// version; a child with bit 15 (V5: bit 31) set is a subsector.
/// A side past 255 is kept as 255.  lumpBytes is the four lumps' sizes
/// added.  An Invalid or Unsupported outcome leaves `tree` empty.
///
/// Errors, each a finding that names the lump, the record and the value: a
/// missing lump; a lump shorter than its signature; a size that is not a
/// whole number of records; a subsector with no segs or whose segs run past
/// the end of GL_SEGS; a seg vertex without
/// the GL flag that is not one of the level's own vertices (the tree's one
/// index space could not tell it from a GL vertex).  Everything else that
/// the tree's references may get wrong (children, flagged vertices and
/// linedefs out of range, partners, seg chains) is left to the integrity
/// check that runs over the decoded tree; the decoded indices may be out of
/// range, and this reader never indexes with them.
///
/// "gNd4" gives Unsupported with one finding: "GL_VERT: signature gNd4 (GL
/// nodes V4) is not supported".
ReadOutcome readGlTree(const LevelData& level, Tree* tree, Findings* findings);

}  // namespace varnek::tree

#endif
