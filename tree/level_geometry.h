// The lines of a level as a picture needs them: their ends and whether they
// have two sides.  Binary levels give them in VERTEXES and LINEDEFS, UDMF
// levels in TEXTMAP's vertex and linedef blocks (tree/textmap.h).
#ifndef VARNEK_TREE_LEVEL_GEOMETRY_H
#define VARNEK_TREE_LEVEL_GEOMETRY_H

#include <cstdint>
#include <vector>

#include "common/byte_reader.h"
#include "tree/level_index.h"
#include "tree/textmap.h"
#include "tree/tree.h"

namespace varnek::tree {

struct GeometryLine {
  uint32_t v1 = 0, v2 = 0;  // each below LevelGeometry::vertices.size()
  bool twoSided = false;    // a back side is given
  uint32_t lineDef = 0;     // its number among the level's lines, which segs name
};

struct LevelGeometry {
  std::vector<TreeVertex> vertices;
  std::vector<GeometryLine> lines;  // in the order of their numbers
  uint32_t lineDefCount = 0;        // the level's lines, those left out included
};

/// VERTEXES (4-byte records) and LINEDEFS (14-byte records, or 16 with
/// `hexen`: a level with BEHAVIOR) into `geometry` (replaced).  A line whose
/// ends name no vertex is left out, with one warning telling how many; a
/// last partial record is ignored.
void decodeBinaryGeometry(ByteSpan vertexes, ByteSpan lineDefs, bool hexen, LevelGeometry* geometry,
                          Findings* findings);

/// The vertices and lines of a parsed TEXTMAP (the parser has checked
/// their vertex numbers); a line is two-sided when it names a back side.
void geometryFromTextMap(const TextMap& map, LevelGeometry* geometry);

/// Reads `level`'s lines: VERTEXES and LINEDEFS, or TEXTMAP; safe on many
/// threads at once, as readLevelData is.  False, with an error in
/// `findings`, when a TEXTMAP does not parse.
bool readLevelGeometry(const LevelRef& level, LevelGeometry* geometry, Findings* findings);

/// The number of vertices 0 .. ownVertexCount - 1 of a tree that no line
/// of `geometry` ends at: in a binary level's VERTEXES, the vertices its
/// builder added where segs split lines.  Vertices past `geometry`'s count
/// all count.
uint64_t verticesOffLines(const LevelGeometry& geometry, uint32_t ownVertexCount);

}  // namespace varnek::tree

#endif
