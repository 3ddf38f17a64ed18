/*
 * Builds WAD files and the binary lumps of a level in memory, so that tests need no files of their
 * own. WadBuilder collects entries and lays them out only in build, which writeTo then saves. The
 * encode functions turn record structs into lump bytes field by field, whatever the padding or
 * byte order of the host. TestLevel uses them to put a small level around a given node list and
 * appends it to a builder.
 */
#include "testing/wad_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace varnek::testing {

// Low byte first, as WAD files store numbers: 0x1234 becomes 34 12.
void putU16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(Bytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

namespace {

// Fills exactly eight bytes, with zeros after a short name; one of eight characters gets no
// terminator.
void putName(Bytes& bytes, std::string_view name) {
  for (size_t i = 0; i < 8; ++i) bytes.push_back(i < name.size() ? name[i] : 0);
}

}  // namespace

WadBuilder& WadBuilder::lump(std::string_view name, const Bytes& data) {
  entries_.push_back(Entry{std::string(name.substr(0, 8)), data});
  return *this;
}

// Offset and size are not checked against the data, so a test can describe an entry that overlaps
// others or points outside the file.
WadBuilder& WadBuilder::rawEntry(std::string_view name, uint32_t offset, uint32_t size) {
  entries_.push_back(Entry{std::string(name.substr(0, 8)), {}, true, offset, size});
  return *this;
}

Bytes WadBuilder::build() const {
  Bytes data;
  std::vector<uint32_t> offsets;
  for (const Entry& entry : entries_) {
    // Data starts after the 12-byte header. Lumps of 5 and 3 bytes land at 12 and 17, with the
    // directory at 20. Raw entries get a slot here too, unused, to keep the indices in step.
    offsets.push_back(static_cast<uint32_t>(12 + data.size()));
    data.insert(data.end(), entry.data.begin(), entry.data.end());
  }
  Bytes out;
  for (size_t i = 0; i < 4; ++i) out.push_back(i < kind_.size() ? kind_[i] : 0);
  putU32(out, static_cast<uint32_t>(entries_.size()));
  putU32(out, static_cast<uint32_t>(12 + data.size()));
  out.insert(out.end(), data.begin(), data.end());
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    putU32(out, entry.raw ? entry.offset : offsets[i]);
    putU32(out, entry.raw ? entry.size : static_cast<uint32_t>(entry.data.size()));
    putName(out, entry.name);
  }
  return out;
}

bool WadBuilder::writeTo(const std::string& path) const {
  Bytes bytes = build();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and an error while
  // flushing counts as failure.
  return std::fclose(file) == 0 && ok;
}

Bytes encodeNodes(const std::vector<Node>& nodes) {
  Bytes out;
  for (const Node& node : nodes) {
    putU16(out, static_cast<uint16_t>(node.x));
    putU16(out, static_cast<uint16_t>(node.y));
    putU16(out, static_cast<uint16_t>(node.dx));
    putU16(out, static_cast<uint16_t>(node.dy));
    // The bounding boxes take 16 bytes between the direction and the children, for 28 bytes a
    // node.
    out.insert(out.end(), &node.bbox[0][0], &node.bbox[0][0] + 16);
    putU16(out, node.child[0]);
    putU16(out, node.child[1]);
  }
  return out;
}

Bytes encodeDoomLines(const std::vector<LineDef>& lines) {
  Bytes out;
  for (const LineDef& line : lines) {
    for (uint16_t field : {line.start, line.end, line.flags, line.type, line.tag, line.sideDef[0],
                           line.sideDef[1]}) {
      putU16(out, field);
    }
  }
  return out;
}

// Six bytes of 16-bit fields, the special, five arguments and two side numbers make 16 bytes.
Bytes encodeHexenLines(const std::vector<LineDef>& lines) {
  Bytes out;
  for (const LineDef& line : lines) {
    putU16(out, line.start);
    putU16(out, line.end);
    putU16(out, line.flags);
    out.push_back(line.special);
    out.insert(out.end(), line.args, line.args + 5);
    putU16(out, line.sideDef[0]);
    putU16(out, line.sideDef[1]);
  }
  return out;
}

Bytes encodeSideDefs(const std::vector<SideDef>& sides) {
  Bytes out;
  for (const SideDef& side : sides) {
    // Zeros for the two offsets and three texture names that precede the sector number.
    out.insert(out.end(), 28, 0);
    putU16(out, side.sector);
  }
  return out;
}

Bytes encodeSegs(const std::vector<Seg>& segs) {
  Bytes out;
  for (const Seg& seg : segs) {
    putU16(out, seg.start);
    putU16(out, seg.end);
    // The angle is zero, and so are the side and offset that follow the linedef number.
    putU16(out, 0);
    putU16(out, seg.lineDef);
    putU32(out, 0);
  }
  return out;
}

Bytes encodeSubSectors(const std::vector<SubSector>& subSectors) {
  Bytes out;
  for (const SubSector& subSector : subSectors) {
    putU16(out, subSector.num);
    putU16(out, subSector.first);
  }
  return out;
}

Bytes encodeSectors(size_t count, std::string_view floor, std::string_view ceiling) {
  Bytes out;
  for (size_t i = 0; i < count; ++i) {
    // Floor and ceiling heights of zero; the six zero bytes after the names are light, special and
    // tag.
    putU32(out, 0);
    putName(out, floor);
    putName(out, ceiling);
    out.insert(out.end(), 6, 0);
  }
  return out;
}

Node makeNode(int16_t x, int16_t y, int16_t dx, int16_t dy, uint16_t right, uint16_t left) {
  Node node;
  node.x = x;
  node.y = y;
  node.dx = dx;
  node.dy = dy;
  node.child[0] = right;
  node.child[1] = left;
  return node;
}

TestLevel TestLevel::withNodes(const std::vector<Node>& nodes) {
  // Starts at one, so an empty node list still gets a subsector. The highest leaf reference sets
  // the count: 0x8003 refers to subsector 3 and so needs four.
  uint32_t subSectorCount = 1;
  for (const Node& node : nodes) {
    for (uint16_t child : node.child) {
      if (child & 0x8000) subSectorCount = std::max<uint32_t>(subSectorCount, (child & 0x7FFF) + 1u);
    }
  }
  TestLevel level;
  level.things = Bytes(10, 0);
  LineDef line;
  line.start = 0;
  line.end = 1;
  line.sideDef[0] = 0;
  // No back side, so the line is one-sided.
  line.sideDef[1] = 0xFFFF;
  level.lineDefs = encodeDoomLines({line});
  level.sideDefs = encodeSideDefs({SideDef{0}});
  level.vertexes = Bytes(4 * 4, 0);
  // As many segs as subsectors, so that subsector i can hold just seg i.
  std::vector<Seg> segs(subSectorCount, Seg{0, 1, 0});
  level.segs = encodeSegs(segs);
  std::vector<SubSector> subSectors;
  for (uint32_t i = 0; i < subSectorCount; ++i) {
    subSectors.push_back(SubSector{1, static_cast<uint16_t>(i)});
  }
  level.subSectors = encodeSubSectors(subSectors);
  level.nodes = encodeNodes(nodes);
  level.sectors = encodeSectors(1);
  // One sector needs a single bit in the reject table, hence one byte.
  level.reject = Bytes(1, 0);
  level.blockMap = Bytes(8, 0);
  return level;
}

void TestLevel::addTo(WadBuilder& wad, std::string_view name) const {
  wad.lump(name)
      .lump("THINGS", things)
      .lump("LINEDEFS", lineDefs)
      .lump("SIDEDEFS", sideDefs)
      .lump("VERTEXES", vertexes)
      .lump("SEGS", segs)
      .lump("SSECTORS", subSectors)
      .lump("NODES", nodes)
      .lump("SECTORS", sectors)
      .lump("REJECT", reject)
      .lump("BLOCKMAP", blockMap);
  // Depends on the flag alone, so an empty BEHAVIOR lump can be added too.
  if (hasBehavior) wad.lump("BEHAVIOR", behavior);
}

}  // namespace varnek::testing
