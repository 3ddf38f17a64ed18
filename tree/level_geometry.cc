#include "tree/level_geometry.h"

#include <string>

#include "tree/vanilla_layout.h"

namespace varnek::tree {
void decodeBinaryGeometry(ByteSpan vertexes, ByteSpan lineDefs, bool hexen, LevelGeometry* geometry,
                          Findings* findings) {
  *geometry = LevelGeometry{};
  const size_t vertexCount = vertexes.size() / kVertexSize;
  geometry->vertices.resize(vertexCount);
  ByteReader vertexReader(vertexes);
  for (size_t k = 0; k < vertexCount; ++k) {
    int16_t x = 0, y = 0;
    vertexReader.i16(&x);
    vertexReader.i16(&y);
    geometry->vertices[k] = TreeVertex{fixedFromInt(x), fixedFromInt(y)};
  }
  const size_t recordSize = kLineDefSize[hexen];
  const size_t leftAt = kLineDefLeftSideAt[hexen];
  const size_t lineCount = lineDefs.size() / recordSize;
  geometry->lines.reserve(lineCount);
  uint64_t dropped = 0;
  for (size_t k = 0; k < lineCount; ++k) {
    ByteReader line(lineDefs.subspan(k * recordSize, recordSize));
    uint16_t v1 = 0, v2 = 0, left = 0;
    line.u16(&v1);
    line.u16(&v2);
    line.skip(leftAt - 4);
    line.u16(&left);
    if (v1 >= vertexCount || v2 >= vertexCount) {
      ++dropped;
      continue;
    }
    geometry->lines.push_back(GeometryLine{v1, v2, left != 0xFFFF});
  }
  if (dropped != 0) {
    findings->push_back({Severity::Warning, "LINEDEFS: " + std::to_string(dropped) +
                                                " lines name a vertex past VERTEXES and are not drawn"});
  }
}

void geometryFromTextMap(const TextMap& map, LevelGeometry* geometry) {
  *geometry = LevelGeometry{};
  geometry->vertices = map.vertices;
  geometry->lines.reserve(map.lines.size());
  for (const TextMap::Line& line : map.lines) {
    geometry->lines.push_back(GeometryLine{line.v1, line.v2, line.sideBack >= 0});
  }
}

bool readLevelGeometry(const LevelRef& level, LevelGeometry* geometry, Findings* findings) {
  std::vector<uint8_t> bytes;
  if (level.udmf) {
    readLumpOf(level.lump(LumpRole::TextMap), &bytes);
    TextMap map;
    std::string error;
    if (!parseTextMap(ByteSpan(bytes.data(), bytes.size()), &map, &error)) {
      findings->push_back({Severity::Error, level.name + " " + error});
      *geometry = LevelGeometry{};
      return false;
    }
    geometryFromTextMap(map, geometry);
    return true;
  }
  std::vector<uint8_t> lines;
  readLumpOf(level.lump(LumpRole::Vertexes), &bytes);
  readLumpOf(level.lump(LumpRole::LineDefs), &lines);
  decodeBinaryGeometry(ByteSpan(bytes.data(), bytes.size()), ByteSpan(lines.data(), lines.size()),
                       level.lump(LumpRole::Behavior).present(), geometry, findings);
  return true;
}

uint64_t verticesOffLines(const LevelGeometry& geometry, uint32_t ownVertexCount) {
  std::vector<uint8_t> onLine(ownVertexCount, 0);
  for (const GeometryLine& line : geometry.lines) {
    if (line.v1 < ownVertexCount) onLine[line.v1] = 1;
    if (line.v2 < ownVertexCount) onLine[line.v2] = 1;
  }
  uint64_t off = 0;
  for (uint8_t on : onLine) off += on ? 0 : 1;
  return off;
}

}  // namespace varnek::tree
