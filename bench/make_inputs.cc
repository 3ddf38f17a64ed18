// Writes the inputs of the whole-process benchmark into a folder.
//
//   make_inputs DIR lumps SCALE    DIR/lumps_base.wad, DIR/lumps_patch.wad
//     An IWAD of 65,536 x SCALE lumps (one small level, MAP01, and plain
//     lumps of 0 to 511 bytes) and a PWAD of as many lumps merged over it:
//     the same level again (replaced in place), every other plain lump
//     replacing one of the IWAD's (in scattered order), the others new.
//   make_inputs DIR sectors SCALE  DIR/heretic_base.wad, DIR/heretic_sectors.wad
//     A Heretic main WAD (marker M_HTIC, 1,000 flats of 4,096 bytes, E1M1)
//     and a PWAD without markers whose level E1M1 has 60,000 x SCALE sectors,
//     each naming flats of the main WAD: its style is inferred.
//   make_inputs DIR nodes SCALE    DIR/nodes_a.wad, DIR/nodes_b.wad
//     50 levels whose trees hold 4,096 x SCALE - 1 nodes each (SCALE 8 gives
//     32,767, the most a tree can have with its root below 0x8000), and the
//     same 50 trees as another builder might store them: other node order,
//     longer or reversed directions (children swapped with them), points
//     moved along their lines, other subsector numbers.  They match.
//
//   make_inputs DIR hostile SCALE  varnek-tree's hostile inputs (testing/hostile_wads.h):
//     many_levels.wad   100,000 x SCALE small levels with trees
//     colliding.wad     MAP01, then 30,000 x SCALE levels (marker and an empty
//                       NODES) whose names share one std::hash bucket
//     bomb_junk.wad     15 levels, each a ZNOD stream of its tree and 60 times
//                       its size in zeros, then noise to 700 KB
//     bomb_shared.wad   15 levels sharing one such 2.2 MB lump
//     bomb_zeros.wad    one level whose ZNOD stream holds 2 GiB of zeros
//     bomb_counts.wad   one level whose counts claim 2 GiB of vertices
//
// Nothing here comes from game data.  Deterministic: the same arguments give
// the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/node_trees.h"
#include "testing/hostile_wads.h"
#include "testing/wad_builder.h"

using namespace varnek;
using namespace varnek::testing;

namespace {

using bench::Random;

std::string hexName(char prefix, uint32_t number) {
  char name[9];
  std::snprintf(name, sizeof name, "%c%06X", prefix, number & 0xFFFFFFu);
  return name;
}

Bytes filler(Random& random) {
  Bytes data(random.below(512));
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random.next());
  return data;
}

// A tree of two nodes: enough for a level that validates and matches.
TestLevel smallLevel() {
  return TestLevel::withNodes({makeNode(0, 0, 0, 64, leaf(0), leaf(1)),
                               makeNode(64, 0, 0, 128, leaf(2), 0)});
}

bool writeLumps(const std::string& dir, uint32_t scale) {
  const uint32_t total = 65536 * scale;
  const uint32_t plain = total - 11;  // the level takes 11 entries
  Random random{1};
  WadBuilder base("IWAD");
  smallLevel().addTo(base, "MAP01");
  for (uint32_t i = 0; i < plain; ++i) base.lump(hexName('B', i), filler(random));

  WadBuilder patch("PWAD");
  smallLevel().addTo(patch, "MAP01");
  for (uint32_t i = 0; i < plain; ++i) {
    // Odd entries replace an IWAD lump far from their own position.
    std::string name = i % 2 == 1 ? hexName('B', random.below(plain)) : hexName('P', i);
    patch.lump(name, filler(random));
  }
  return base.writeTo(dir + "/lumps_base.wad") && patch.writeTo(dir + "/lumps_patch.wad");
}

bool writeSectors(const std::string& dir, uint32_t scale) {
  constexpr uint32_t kFlats = 1000;
  Random random{2};
  WadBuilder base("IWAD");
  base.lump("M_HTIC", Bytes(64, 0));
  smallLevel().addTo(base, "E1M1");
  base.lump("F_START");
  for (uint32_t i = 0; i < kFlats; ++i) {
    char name[9];
    std::snprintf(name, sizeof name, "FLAT%04u", i);
    base.lump(name, Bytes(4096, static_cast<uint8_t>(i)));
  }
  base.lump("F_END");

  const uint32_t count = 60000 * scale;
  TestLevel level = smallLevel();
  level.sectors.clear();
  for (uint32_t i = 0; i < count; ++i) {
    char floor[9];
    char ceiling[9];
    std::snprintf(floor, sizeof floor, "FLAT%04u", random.below(kFlats));
    std::snprintf(ceiling, sizeof ceiling, "FLAT%04u", random.below(kFlats));
    Bytes one = encodeSectors(1, floor, ceiling);
    level.sectors.insert(level.sectors.end(), one.begin(), one.end());
  }
  WadBuilder patch("PWAD");
  level.addTo(patch, "E1M1");
  return base.writeTo(dir + "/heretic_base.wad") && patch.writeTo(dir + "/heretic_sectors.wad");
}

bool writeNodes(const std::string& dir, uint32_t scale) {
  const uint32_t count = 4096 * scale - 1;
  Random random{3};
  WadBuilder a("IWAD");
  WadBuilder b("PWAD");
  for (int map = 1; map <= 50; ++map) {
    char name[9];
    std::snprintf(name, sizeof name, "MAP%02d", map);
    const std::vector<Node> tree = bench::postOrderTree(count, random);
    TestLevel::withNodes(tree).addTo(a, name);
    TestLevel::withNodes(bench::storedOtherwise(tree, count + 1, random)).addTo(b, name);
  }
  return a.writeTo(dir + "/nodes_a.wad") && b.writeTo(dir + "/nodes_b.wad");
}

}  // namespace

bool writeHostile(const std::string& dir, uint32_t scale) {
  bool ok = levelsNamed(plainLevelNames(100000 * scale)).writeTo(dir + "/many_levels.wad");
  {
    WadBuilder colliding = levelsNamed({"MAP01"});
    for (const std::string& name : collidingLevelNames(30000 * scale)) colliding.lump(name).lump("NODES");
    ok = colliding.writeTo(dir + "/colliding.wad") && ok;
  }
  // 60 times the lump's size in zeros, the lump padded to its size with
  // noise after the stream: within the old ceiling of 1 MiB + 64 x the size.
  auto junkLump = [](size_t size) {
    Bytes lump = znodBomb(uint64_t{60} * size, false);
    return znodBomb(uint64_t{60} * size, false, size > lump.size() ? size - lump.size() : 0);
  };
  ok = levelsWithNodes(15, junkLump(700 << 10), false).writeTo(dir + "/bomb_junk.wad") && ok;
  ok = levelsWithNodes(15, junkLump(2200 << 10), true).writeTo(dir + "/bomb_shared.wad") && ok;
  ok = levelsWithNodes(1, znodBomb(uint64_t{2} << 30, false), false).writeTo(dir + "/bomb_zeros.wad") && ok;
  ok = levelsWithNodes(1, znodBomb(uint64_t{2} << 30, true), false).writeTo(dir + "/bomb_counts.wad") && ok;
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_inputs DIR lumps|sectors|nodes|hostile SCALE\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string kind = argv[2];
  const long scale = std::strtol(argv[3], nullptr, 10);
  if (scale < 1 || scale > 8) {
    std::fprintf(stderr, "make_inputs: SCALE runs from 1 to 8\n");
    return 2;
  }
  bool ok = false;
  if (kind == "lumps") {
    ok = writeLumps(dir, static_cast<uint32_t>(scale));
  } else if (kind == "sectors") {
    ok = writeSectors(dir, static_cast<uint32_t>(scale));
  } else if (kind == "nodes") {
    ok = writeNodes(dir, static_cast<uint32_t>(scale));
  } else if (kind == "hostile") {
    ok = writeHostile(dir, static_cast<uint32_t>(scale));
  } else {
    std::fprintf(stderr, "make_inputs: unknown case %s\n", kind.c_str());
    return 2;
  }
  if (!ok) std::fprintf(stderr, "make_inputs: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
