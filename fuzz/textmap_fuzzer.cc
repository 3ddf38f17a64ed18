// Arbitrary text through the TEXTMAP parser.  A map that parses holds only
// vertices inside -32768..32767 and lines whose vertices exist; written out
// again as plain UDMF (every coordinate as its exact decimal) it must parse
// to the same map.  The first bytes also make a 16.16 value whose exact
// decimal, and the decimal half way to the next value, udmfFixed must read
// back exactly and round to even.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/bytes.h"
#include "tree/textmap.h"

namespace {

using namespace varnek;
using tree::Fixed;

constexpr Fixed kLowest = -32768 * 65536;
constexpr Fixed kHighest = 32767 * 65536;

// k / 2^bits exactly, for bits 16 (5^16 = 152587890625) or 17.
std::string exactDecimal(int64_t k, int bits) {
  const uint64_t magnitude = k < 0 ? 0 - static_cast<uint64_t>(k) : static_cast<uint64_t>(k);
  const uint64_t whole = magnitude >> bits;
  const uint64_t fraction = magnitude & ((uint64_t{1} << bits) - 1);
  char text[64];
  if (bits == 16) {
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%016" PRIu64, k < 0 ? "-" : "", whole,
                  fraction * uint64_t{152587890625});
  } else {
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%017" PRIu64, k < 0 ? "-" : "", whole,
                  fraction * uint64_t{762939453125});
  }
  return text;
}

void checkFixed(uint32_t bits) {
  // Into the range, spread over all of it.
  const int64_t span = int64_t{kHighest} - kLowest;
  const Fixed raw = static_cast<Fixed>(kLowest + static_cast<int64_t>(bits % (span + 1)));
  Fixed value = 0;
  if (!tree::udmfFixed(exactDecimal(raw, 16), &value) || value != raw) __builtin_trap();
  if (raw == kHighest) return;
  const Fixed even = raw % 2 == 0 ? raw : raw + 1;
  if (!tree::udmfFixed(exactDecimal(2 * int64_t{raw} + 1, 17), &value) || value != even) {
    __builtin_trap();
  }
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string written(const tree::TextMap& map) {
  std::string out;
  if (!map.ns.empty()) out += "namespace = " + quoted(map.ns) + ";\n";
  for (const tree::TreeVertex& vertex : map.vertices) {
    out += "vertex { x = " + exactDecimal(vertex.x, 16) + "; y = " + exactDecimal(vertex.y, 16) +
           "; }\n";
  }
  for (const tree::TextMap::Line& line : map.lines) {
    out += "linedef { v1 = " + std::to_string(line.v1) + "; v2 = " + std::to_string(line.v2) + ";";
    if (line.sideFront != -1) out += " sidefront = " + std::to_string(line.sideFront) + ";";
    if (line.sideBack != -1) out += " sideback = " + std::to_string(line.sideBack) + ";";
    out += " }\n";
  }
  for (int64_t sector : map.sideSectors) {
    out += sector != -1 ? "sidedef { sector = " + std::to_string(sector) + "; }\n" : "sidedef { }\n";
  }
  for (uint32_t i = 0; i < map.sectorCount; ++i) out += "sector { }\n";
  return out;
}

bool sameMap(const tree::TextMap& a, const tree::TextMap& b) {
  if (a.ns != b.ns || a.sectorCount != b.sectorCount || a.sideSectors != b.sideSectors ||
      a.vertices.size() != b.vertices.size() || a.lines.size() != b.lines.size()) {
    return false;
  }
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    if (a.vertices[i].x != b.vertices[i].x || a.vertices[i].y != b.vertices[i].y) return false;
  }
  for (size_t i = 0; i < a.lines.size(); ++i) {
    const tree::TextMap::Line& p = a.lines[i];
    const tree::TextMap::Line& q = b.lines[i];
    if (p.v1 != q.v1 || p.v2 != q.v2 || p.sideFront != q.sideFront || p.sideBack != q.sideBack) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4) checkFixed(readU32(data));

  tree::TextMap map;
  std::string error;
  if (!tree::parseTextMap(ByteSpan(data, size), &map, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (const tree::TreeVertex& vertex : map.vertices) {
    if (vertex.x < kLowest || vertex.x > kHighest || vertex.y < kLowest || vertex.y > kHighest) {
      __builtin_trap();
    }
  }
  for (const tree::TextMap::Line& line : map.lines) {
    if (line.v1 >= map.vertices.size() || line.v2 >= map.vertices.size()) __builtin_trap();
  }
  const std::string text = written(map);
  tree::TextMap again;
  if (!tree::parseTextMap(ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                          &again, &error) ||
      !sameMap(map, again)) {
    __builtin_trap();
  }
  return 0;
}
