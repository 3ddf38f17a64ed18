// Builds WAD files byte by byte for tests, fuzz seeds and the examples.
#ifndef VARNEK_TESTING_WAD_BUILDER_H
#define VARNEK_TESTING_WAD_BUILDER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tree/vanilla_records.h"

namespace varnek::testing {

using Bytes = std::vector<uint8_t>;

void putU16(Bytes& bytes, uint16_t value);
void putU32(Bytes& bytes, uint32_t value);

/// A WAD in the making: lumps in directory order, data laid out after the
/// header and the directory after the data, as node builders write them.
class WadBuilder {
 public:
  explicit WadBuilder(std::string_view kind = "PWAD") : kind_(kind) {}

  /// Appends a lump; `name` is cut at 8 characters.
  WadBuilder& lump(std::string_view name, const Bytes& data = {});
  /// Appends a directory entry with explicit offset and size (no data).
  WadBuilder& rawEntry(std::string_view name, uint32_t offset, uint32_t size);

  Bytes build() const;
  /// Writes build() to `path`; false on failure.
  bool writeTo(const std::string& path) const;

 private:
  struct Entry {
    std::string name;
    Bytes data;
    bool raw = false;
    uint32_t offset = 0;
    uint32_t size = 0;
  };
  std::string kind_;
  std::vector<Entry> entries_;
};

Bytes encodeNodes(const std::vector<Node>& nodes);
Bytes encodeDoomLines(const std::vector<LineDef>& lines);
Bytes encodeHexenLines(const std::vector<LineDef>& lines);
Bytes encodeSideDefs(const std::vector<SideDef>& sides);
Bytes encodeSegs(const std::vector<Seg>& segs);
Bytes encodeSubSectors(const std::vector<SubSector>& subSectors);
/// `count` sectors whose floor and ceiling flats are `floor` and `ceiling`.
Bytes encodeSectors(size_t count, std::string_view floor = "FLOOR0_1",
                    std::string_view ceiling = "CEIL1_1");

/// A node on the line through (x, y) with direction (dx, dy).
Node makeNode(int16_t x, int16_t y, int16_t dx, int16_t dy, uint16_t right, uint16_t left);
/// A child reference to subsector `index`.
constexpr uint16_t leaf(uint16_t index) { return static_cast<uint16_t>(0x8000 | index); }

/// The lumps of one level.  The default is a small valid DOOM level whose
/// tree is `nodes`: enough subsectors and segs for every subsector that the
/// nodes refer to, one sector, four vertices.
struct TestLevel {
  Bytes things, lineDefs, sideDefs, vertexes, segs, subSectors, nodes, sectors, reject, blockMap;
  Bytes behavior;
  bool hasBehavior = false;

  static TestLevel withNodes(const std::vector<Node>& nodes);
  /// Appends the marker and the ten (or, with BEHAVIOR, eleven) lumps.
  void addTo(WadBuilder& wad, std::string_view name) const;
};

}  // namespace varnek::testing

#endif
