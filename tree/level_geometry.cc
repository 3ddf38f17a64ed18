/*
 * Turns a level's vertices, lines and sidedefs into one LevelGeometry, whichever of the two map
 * formats they come in. readLevelGeometry picks the path: a UDMF level is parsed and handed to
 * geometryFromTextMap, a binary one goes through decodeBinaryGeometry and then decodeSideSectors.
 * Both paths end in the same form, with absent sides widened to kNoSide, so sectorOfSide and
 * verticesOffLines need not know the format. The functions share no state beyond the geometry
 * passed to them.
 */
#include "tree/level_geometry.h"

#include <string>

#include "tree/line_layout.h"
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
  // The bool picks the layout: index 0 is the DOOM record, 1 the Hexen one.
  const size_t recordSize = kLineDefSize[hexen];
  const size_t rightAt = kLineDefRightSideAt[hexen];
  const size_t lineCount = lineDefs.size() / recordSize;
  geometry->lines.reserve(lineCount);
  geometry->lineDefCount = static_cast<uint32_t>(lineCount);
  uint64_t dropped = 0;
  for (size_t k = 0; k < lineCount; ++k) {
    ByteReader line(lineDefs.subspan(k * recordSize, recordSize));
    uint16_t v1 = 0, v2 = 0, right = 0, left = 0;
    line.u16(&v1);
    line.u16(&v2);
    // The two vertex numbers already took 4 bytes, so the skip is counted from there.
    line.skip(rightAt - 4);
    line.u16(&right);
    line.u16(&left);
    if (v1 >= vertexCount || v2 >= vertexCount) {
      ++dropped;
      continue;
    }
    GeometryLine kept{v1, v2, left != 0xFFFF, static_cast<uint32_t>(k)};
    // 0xFFFF means no side only in 16-bit records; widened to kNoSide, it cannot be mistaken for
    // sidedef 65535 of a TEXTMAP.
    kept.side[0] = right == 0xFFFF ? kNoSide : right;
    kept.side[1] = left == 0xFFFF ? kNoSide : left;
    geometry->lines.push_back(kept);
  }
  if (dropped != 0) {
    findings->push_back({Severity::Warning, "LINEDEFS: " + std::to_string(dropped) +
                                                " lines name a vertex past VERTEXES and are not drawn"});
  }
}

uint32_t sectorOfSide(const LevelGeometry& geometry, const GeometryLine& line, int side) {
  const uint32_t sideDef = line.side[side];
  // One comparison covers both cases: kNoSide and a number past the last sidedef both fail it.
  return sideDef < geometry.sideSectors.size() ? geometry.sideSectors[sideDef] : kNoSide;
}

void decodeSideSectors(ByteSpan sideDefs, std::vector<uint32_t>* sectors) {
  const size_t count = sideDefs.size() / kSideDefSize;
  sectors->resize(count);
  for (size_t k = 0; k < count; ++k) {
    ByteReader side(sideDefs.subspan(k * kSideDefSize + kSideDefSectorAt, 2));
    uint16_t sector = 0;
    side.u16(&sector);
    (*sectors)[k] = sector;
  }
}

void geometryFromTextMap(const TextMap& map, LevelGeometry* geometry) {
  *geometry = LevelGeometry{};
  geometry->vertices = map.vertices;
  geometry->lines.reserve(map.lines.size());
  geometry->lineDefCount = static_cast<uint32_t>(map.lines.size());
  // TEXTMAP numbers are 64-bit and signed: -1, or anything from 4294967295 up, becomes kNoSide
  // instead of wrapping into some other sidedef's number.
  auto sideNumber = [](int64_t side) {
    return side >= 0 && side < int64_t{kNoSide} ? static_cast<uint32_t>(side) : kNoSide;
  };
  for (const TextMap::Line& line : map.lines) {
    // No line is dropped here, so the size before the push is the line's own number.
    GeometryLine kept{line.v1, line.v2, line.sideBack >= 0, static_cast<uint32_t>(geometry->lines.size())};
    kept.side[0] = sideNumber(line.sideFront);
    kept.side[1] = sideNumber(line.sideBack);
    geometry->lines.push_back(kept);
  }
  geometry->sideSectors.reserve(map.sideSectors.size());
  for (int64_t sector : map.sideSectors) geometry->sideSectors.push_back(sideNumber(sector));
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
  // This call replaces the whole geometry, so the sidedef sectors must be decoded after it or they
  // would be lost.
  decodeBinaryGeometry(ByteSpan(bytes.data(), bytes.size()), ByteSpan(lines.data(), lines.size()),
                       levelLinesAreHexen(level), geometry, findings);
  readLumpOf(level.lump(LumpRole::SideDefs), &bytes);
  decodeSideSectors(ByteSpan(bytes.data(), bytes.size()), &geometry->sideSectors);
  return true;
}

uint64_t verticesOffLines(const LevelGeometry& geometry, uint32_t ownVertexCount) {
  std::vector<uint8_t> onLine(ownVertexCount, 0);
  for (const GeometryLine& line : geometry.lines) {
    // The tree may own fewer vertices than the geometry has, so ends past its count are passed
    // over rather than written out of bounds.
    if (line.v1 < ownVertexCount) onLine[line.v1] = 1;
    if (line.v2 < ownVertexCount) onLine[line.v2] = 1;
  }
  uint64_t off = 0;
  for (uint8_t on : onLine) off += on ? 0 : 1;
  return off;
}

}  // namespace varnek::tree
