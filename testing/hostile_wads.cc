/*
 * Builds, in memory, WADs whose level names or node lumps are costly to index or decode. The
 * levels share one tiny tree, written as plain lumps through TestLevel or by hand as an XNOD body.
 * The name generators supply the lists that levelsNamed turns into levels. znodBomb deflates the
 * XNOD body with a long tail of zeros, and its lump can be handed to levelsWithNodes as the nodes
 * of many levels. No step draws on a random source, so the same arguments give the same names and
 * noise.
 */
#include "testing/hostile_wads.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unordered_map>

namespace varnek::testing {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The `number`-th name of eight characters: a letter, then seven of 36.
std::string nameNumber(uint64_t number) {
  // Base-36 digits fill the name from the right, and what is left picks the leading letter: 37
  // gives "AAAAAABB". Names stay distinct for numbers below 26 x 36^7 and repeat from there on.
  std::string name(8, 'A');
  for (int k = 7; k >= 1; --k) {
    name[k] = kAlphabet[number % 36];
    number /= 36;
  }
  name[0] = kAlphabet[number % 26];
  return name;
}

// The one tree of every level here: a node on y = 0, a subsector each side.
const std::vector<Node> kTree = {makeNode(0, 0, 1, 0, leaf(0), leaf(1))};

// That tree's XNOD body (the level's four own vertices, `newVertices`
// added); with `whole`, its subsectors, segs and node too.
Bytes xnodBody(uint32_t newVertices, bool whole) {
  // With `whole`, `newVertices` must be 0, because no coordinates follow the counts. Without it
  // the body ends right after the count, so whatever the caller appends is read as vertices.
  Bytes body;
  putU32(body, 4);
  putU32(body, newVertices);
  if (!whole) return body;
  putU32(body, 2);  // subsectors, one seg each
  putU32(body, 1);
  putU32(body, 1);
  putU32(body, 2);  // segs: v1 0, v2 1, linedef 0, side 0
  for (int k = 0; k < 2; ++k) {
    putU32(body, 0);
    putU32(body, 1);
    putU16(body, 0);
    body.push_back(0);
  }
  putU32(body, 1);  // the node: (0, 0) direction (1, 0), empty boxes
  for (int v : {0, 0, 1, 0}) putU16(body, static_cast<uint16_t>(v));
  body.insert(body.end(), 16, 0);
  // The top bit marks a subsector, so the children are subsectors 0 and 1, as in kTree.
  putU32(body, 0x80000000u);
  putU32(body, 0x80000001u);
  return body;
}

}  // namespace

std::vector<std::string> plainLevelNames(size_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  // The stride changes several characters between neighbours: 0 gives "AAAAAAAA" and 1 gives
  // "AAAAAGD9".
  for (size_t k = 0; k < count; ++k) names.push_back(nameNumber(k * 7919));
  return names;
}

std::vector<std::string> collidingLevelNames(size_t count) {
  std::unordered_map<std::string, size_t> probe;
  // The probe grows one insertion at a time, without reserve, because the bucket count depends on
  // how the map was filled. The keys themselves don't matter, only that they are distinct.
  for (size_t k = 0; k < count; ++k) probe.emplace(std::to_string(k), k);
  const size_t buckets = probe.bucket_count();
  std::vector<std::string> names;
  const std::hash<std::string> hash;
  for (uint64_t number = 0; names.size() < count; ++number) {
    std::string name = nameNumber(number);
    if (hash(name) % buckets == 0) names.push_back(std::move(name));
  }
  return names;
}

WadBuilder levelsNamed(const std::vector<std::string>& names, bool full) {
  const TestLevel level = TestLevel::withNodes(kTree);
  WadBuilder wad("PWAD");
  for (const std::string& name : names) {
    if (full) {
      level.addTo(wad, name);
    } else {
      wad.lump(name).lump("NODES");
    }
  }
  return wad;
}

Bytes zlibWithZeros(const Bytes& head, uint64_t zeros) {
  Bytes stream;
  z_stream zs{};
  if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK) std::abort();
  Bytes out(size_t{1} << 20);
  const Bytes block(size_t{1} << 20, 0);
  auto feed = [&](const uint8_t* data, size_t size, int flush) {
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    int rc;
    // A full output buffer may mean that more is pending, so deflate runs again until it leaves
    // room. Z_FINISH must also be repeated until Z_STREAM_END, or the stream would lack its end
    // and checksum.
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&zs, flush);
      stream.insert(stream.end(), out.data(), out.data() + (out.size() - zs.avail_out));
    } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  };
  feed(head.data(), head.size(), Z_NO_FLUSH);
  for (uint64_t left = zeros; left > 0;) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    feed(block.data(), piece, Z_NO_FLUSH);
    left -= piece;
  }
  feed(nullptr, 0, Z_FINISH);
  deflateEnd(&zs);
  return stream;
}

Bytes znodBomb(uint64_t junk, bool countsClaim, size_t after) {
  // A vertex takes 8 bytes, so 800 zeros are claimed as 100 vertices at (0, 0). Otherwise the body
  // is complete and the zeros are surplus after it.
  const Bytes body = xnodBody(countsClaim ? static_cast<uint32_t>(junk / 8) : 0, !countsClaim);
  Bytes lump = {'Z', 'N', 'O', 'D'};
  const Bytes stream = zlibWithZeros(body, junk);
  lump.insert(lump.end(), stream.begin(), stream.end());
  // The xorshift state must not start at zero, since it would then stay zero and the noise would
  // be all zeros.
  uint32_t state = 2463534242u;
  for (size_t k = 0; k < after; ++k) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    lump.push_back(static_cast<uint8_t>(state));
  }
  return lump;
}

WadBuilder levelsWithNodes(size_t levels, const Bytes& nodes, bool shared) {
  TestLevel level = TestLevel::withNodes(kTree);
  // firstNodes below counts neither SEGS nor SSECTORS, so both must be empty when the level is
  // added, or the shared entries would point before the nodes.
  level.segs.clear();
  level.subSectors.clear();
  // Where the first level's NODES lands: after the header and the lumps
  // before it (the builder lays data out in directory order).
  const uint32_t firstNodes = static_cast<uint32_t>(12 + level.things.size() + level.lineDefs.size() +
                                                    level.sideDefs.size() + level.vertexes.size());
  WadBuilder wad("PWAD");
  for (size_t k = 0; k < levels; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "MAP%02u", static_cast<unsigned>(k + 1));
    // The first level must carry the bytes even when sharing, because the later entries point at
    // its copy.
    if (k == 0 || !shared) {
      level.nodes = nodes;
      level.addTo(wad, name);
      continue;
    }
    wad.lump(name)
        .lump("THINGS", level.things)
        .lump("LINEDEFS", level.lineDefs)
        .lump("SIDEDEFS", level.sideDefs)
        .lump("VERTEXES", level.vertexes)
        .lump("SEGS")
        .lump("SSECTORS")
        .rawEntry("NODES", firstNodes, static_cast<uint32_t>(nodes.size()))
        .lump("SECTORS", level.sectors)
        .lump("REJECT", level.reject)
        .lump("BLOCKMAP", level.blockMap);
  }
  return wad;
}

}  // namespace varnek::testing
