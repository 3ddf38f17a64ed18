// Writes a tree::Tree as the node lumps that builders write, for tests, fuzz
// seeds and the example WADs.  The encoders store what the format holds and
// drop the rest: vanilla and the 16-bit forms keep the integer part of each
// partition (value >> 16) and the low 16 bits of indices, GL forms drop v2,
// XNOD drops partners.  A tree that fits the format decodes back to itself.
#ifndef VARNEK_TESTING_NODE_ENCODERS_H
#define VARNEK_TESTING_NODE_ENCODERS_H

#include <string>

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

/// What sampleTree builds.
struct SampleTreeShape {
  uint32_t subsectors = 8;       // >= 1; the nodes number one less
  uint32_t ownVertices = 12;     // the level's own
  uint32_t newVertices = 6;      // added by the builder, fractional; 0 for vanilla
  bool gl = false;               // minisegs (kNoLineDef) and partners
  bool fractionalPartitions = false;  // partitions with fractional parts (XGL3 only)
  uint32_t seed = 1;
};

/// A sound tree of that shape with varied values: the root last, every node and subsector
/// reached once, 1 to 4 segs a subsector chained into closed loops (v2 = the next seg's v1, the
/// last back to the first), seg vertices and partners in range, linedefs below 1000, boxes and
/// partitions of both signs.  Integer partitions unless asked; kNoPartner and real linedefs only
/// unless `gl`.  Any such tree survives every encoder whose format can hold it.
tree::Tree sampleTree(const SampleTreeShape& shape);

/// The first field in which `a` and `b` differ ("segs[3].v2: 17 != 18"), or "" when they are
/// equal in every field.
std::string treeDifference(const tree::Tree& a, const tree::Tree& b);

}  // namespace varnek::testing

#endif
