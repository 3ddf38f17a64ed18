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

/// No sidedef, or no sector.
inline constexpr uint32_t kNoSide = 0xFFFFFFFFu;

struct GeometryLine {
  uint32_t v1 = 0, v2 = 0;  // each below LevelGeometry::vertices.size()
  bool twoSided = false;    // a back side is given
  uint32_t lineDef = 0;     // its number among the level's lines, which segs name
  uint32_t side[2] = {kNoSide, kNoSide};  // front and back sidedef, as given
};

struct LevelGeometry {
  std::vector<TreeVertex> vertices;
  std::vector<GeometryLine> lines;  // in the order of their numbers
  uint32_t lineDefCount = 0;        // the level's lines, those left out included
  // The sector of each sidedef (SIDEDEFS, or TEXTMAP's sidedef blocks);
  // kNoSide where none is given.
  std::vector<uint32_t> sideSectors;
};

/// The sector that side `side` (0 front, 1 back) of `line` faces, or
/// kNoSide when the line has no such side or it names no sidedef.
uint32_t sectorOfSide(const LevelGeometry& geometry, const GeometryLine& line, int side);

/// SIDEDEFS (30-byte records, the sector the u16 at offset 28) into
/// `sectors` (replaced); a last partial record is ignored.
void decodeSideSectors(ByteSpan sideDefs, std::vector<uint32_t>* sectors);

/// VERTEXES (4-byte records) and LINEDEFS (14-byte records, or 16 with
/// `hexen`: a level with BEHAVIOR) into `geometry` (replaced).  A line whose
/// ends name no vertex is left out, with one warning telling how many; a
/// last partial record is ignored.
void decodeBinaryGeometry(ByteSpan vertexes, ByteSpan lineDefs, bool hexen, LevelGeometry* geometry,
                          Findings* findings);

/// The vertices and lines of a parsed TEXTMAP (the parser has checked
/// their vertex numbers); a line is two-sided when it names a back side.
void geometryFromTextMap(const TextMap& map, LevelGeometry* geometry);

/// Reads `level`'s lines: VERTEXES, LINEDEFS and SIDEDEFS, or TEXTMAP; safe on many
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
