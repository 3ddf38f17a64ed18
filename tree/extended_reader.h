// ZDoom's extended nodes: the XNOD/ZNOD normal trees in NODES and the GL
// trees XGLN, XGL2, XGL3 (and their Z forms) in SSECTORS or ZNODES.  A Z form
// is its X form with everything after the signature deflated.
#ifndef VARNEK_TREE_EXTENDED_READER_H
#define VARNEK_TREE_EXTENDED_READER_H

#include <optional>

#include "common/byte_reader.h"
#include "tree/level_data.h"
#include "tree/tree.h"

namespace varnek::tree {

/// The X/Z format that the first four bytes of `lump` name (XNOD ZNOD XGLN ZGLN XGL2 ZGL2 XGL3
/// ZGL3), or none.
std::optional<TreeFormat> extendedFormatOf(ByteSpan lump);

/// Decodes an X/Z lump (`lumpName` is "NODES", "SSECTORS" or "ZNODES", used in finding texts).
/// Z forms are inflated first, as far as the tree's counts reach plus 4 KiB and never past
/// inflateLimitFor the lump (a stream that goes on, or bytes after its end, are a warning), each
/// thread keeping the last lump it inflated for the next level that shares it. Vertices: the first orgVerts
/// of level.ownVertices (orgVerts above their count is an error), then the new vertices;
/// ownVertexCount = orgVerts. Subsectors get firstSeg from the running sum of counts. GL forms
/// store no end vertex: v2 = the start of the next seg of the same subsector, the last seg's v2 =
/// the first seg's v1; partner as stored (kNoPartner for 0xFFFFFFFF); linedef 0xFFFF (XGLN) or
/// 0xFFFFFFFF (XGL2/3) becomes kNoLineDef. XNOD/ZNOD segs store v1, v2, no partner. XGL3
/// partitions are 16.16 as stored; all other formats store integer partitions: Fixed = value << 16
/// (use fixedFromInt). Child bit 31 = subsector. lumpBytes = the lump's stored size.
///
/// Errors (outcome Invalid, `tree` left partly filled and not to be used): a lump without one of
/// the eight signatures, a damaged or oversized zlib stream, a section whose count needs more
/// bytes than are left, subsector seg counts that do not add up to the seg count, orgVerts above
/// the level's vertices.  Bytes after the nodes are a warning.  Ranges of children, seg vertices
/// and linedefs are left to the integrity check.
ReadOutcome readExtendedTree(const char* lumpName, ByteSpan lump, const LevelData& level,
                             Tree* tree, Findings* findings);

}  // namespace varnek::tree

#endif
