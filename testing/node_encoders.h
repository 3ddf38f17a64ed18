// Writes a tree::Tree as the node lumps that builders write, for tests, fuzz
// seeds and the example WADs.  The encoders store what the format holds and
// drop the rest: vanilla and the 16-bit forms keep the integer part of each
// partition (value >> 16) and the low 16 bits of indices, GL forms drop v2,
// XNOD drops partners.  A tree that fits the format decodes back to itself.
#ifndef VARNEK_TESTING_NODE_ENCODERS_H
#define VARNEK_TESTING_NODE_ENCODERS_H

#include "common/byte_reader.h"
#include "testing/wad_builder.h"
#include "tree/tree.h"

namespace varnek::testing {

/// NODES of 28-byte records (child bit 15 = subsector).
Bytes encodeVanillaNodes(const tree::Tree& tree);
/// SEGS of 12-byte records (angle and offset 0; kNoLineDef is written as 0xFFFF).
Bytes encodeVanillaSegs(const tree::Tree& tree);
/// SSECTORS of 4-byte records.
Bytes encodeVanillaSubsectors(const tree::Tree& tree);

/// The lump of an X/Z `format` (XNOD ... ZGL3): signature, then orgVerts = ownVertexCount, the
/// vertices after them as new vertices, the subsectors' seg counts, the segs and the nodes.  Z
/// forms hold the body deflated by zlib's compress2.  Any other format gives an empty lump.
Bytes encodeExtended(const tree::Tree& tree, tree::TreeFormat format);

/// `bytes` as one zlib stream (compress2 at the best compression, as zdbsp writes them).
Bytes zlibCompress(ByteSpan bytes);

}  // namespace varnek::testing

#endif
