// Writes a tree as glBSP's four GL lumps in each version that builders
// write, for tests, fuzz seeds and the examples: the inverse of
// tree/gl_reader.h.
#ifndef VARNEK_TESTING_GL_ENCODERS_H
#define VARNEK_TESTING_GL_ENCODERS_H

#include <cstdint>
#include <vector>

#include "testing/wad_builder.h"
#include "tree/level_data.h"
#include "tree/tree.h"

namespace varnek::testing {

enum class GlVersion : uint8_t { V1, V2, V3, V5, V5Zdbsp };

struct GlEncoding {
  GlVersion version = GlVersion::V2;
  /// V3's GL_VERT signature: glbsp writes "gNd2"; "gNd3" is also read.
  const char* v3VertSignature = "gNd2";
  /// zdbsp's V5: the seed of the bytes that fill each seg's two padding
  /// bytes and the 8 x N bytes after the nodes; 0 writes zeros.
  uint32_t fillSeed = 0;
};

struct GlLumps {
  Bytes vert, segs, ssect, nodes;
};

/// The GL lumps of `tree`: its vertices from ownVertexCount on go to
/// GL_VERT (V1 keeps the integer part), seg vertices below ownVertexCount
/// are written as they stand and the others as GL vertex references with
/// the version's flag, kNoLineDef and kNoPartner as the version's "none",
/// partitions as integers (the integer part).  Values too wide for a
/// version's fields are cut to them.
GlLumps encodeGlTree(const tree::Tree& tree, const GlEncoding& encoding);

/// A level holding the four lumps, with the first tree.ownVertexCount
/// vertices of `tree` as its own vertices and `lineCount` lines.
tree::LevelData glLevel(const tree::Tree& tree, const GlLumps& lumps, uint32_t lineCount = 0);

/// Appends GL_<name> and the four lumps (and an empty GL_PVS), as glbsp
/// places them after the level's own lumps.
void addGlLumps(WadBuilder& wad, const char* levelName, const GlLumps& lumps);

}  // namespace varnek::testing

#endif
