// Writes a pair of small example WADs into a folder:
//   base.wad     MAP01 and MAP02, as one node builder might have written them;
//   rebuilt.wad  the same two levels from "another builder": MAP01 holds the
//                same tree stored differently (other node order, longer and
//                reversed directions, other subsector numbers), MAP02 has one
//                partition line moved.
//   rebuilt-xnod.wad  rebuilt.wad's two levels with their trees stored in
//                ZDoom's extended format (XNOD in NODES, SEGS and SSECTORS
//                empty), as zdbsp -X writes them; varnek reads only the
//                original NODES layout, varnek-tree reads both.
// No game data is involved: the levels are made here, byte by byte.
#include <cstdio>
#include <string>
#include <vector>

#include "testing/node_encoders.h"
#include "testing/wad_builder.h"
#include "tree/vanilla_reader.h"

using namespace varnek;
using namespace varnek::testing;

namespace {

// A room split in two at x = 64, each half split once more.  child[0] is
// the right side of a partition's direction.
std::vector<Node> baseTree() {
  return {
      makeNode(0, 0, 0, 64, leaf(0), leaf(1)),     // 0: the west half, split at x = 0
      makeNode(128, 64, 64, 0, leaf(2), leaf(3)),  // 1: the east half, split at y = 64
      makeNode(64, 0, 0, 128, 1, 0),               // 2: root, split at x = 64, pointing north
  };
}

// The same tree: nodes stored root-last but in another order, directions of
// other lengths and orientations (children swapped to match), other leaves.
std::vector<Node> sameTreeStoredDifferently() {
  return {
      makeNode(256, 64, -32, 0, leaf(3), leaf(2)),  // the east half's node, reversed
      makeNode(0, 512, 0, -8, leaf(1), leaf(0)),     // the west half's node, reversed
      makeNode(64, 32, 0, 16, 0, 1),                 // root
  };
}

// MAP02's rebuilt tree differs in the east half: split at y = 96.
std::vector<Node> movedPartition() {
  std::vector<Node> nodes = baseTree();
  nodes[1].y = 96;
  return nodes;
}

bool writeWad(const std::string& path, const std::vector<Node>& map01,
              const std::vector<Node>& map02) {
  WadBuilder wad("PWAD");
  TestLevel::withNodes(map01).addTo(wad, "MAP01");
  TestLevel::withNodes(map02).addTo(wad, "MAP02");
  return wad.writeTo(path);
}

// The level with its vanilla tree rewritten as XNOD: the tree is decoded by
// the library's own reader and encoded again, so the two files hold one tree.
bool storeAsXnod(TestLevel* level) {
  tree::LevelData data;
  const uint32_t vertexCount = static_cast<uint32_t>(level->vertexes.size() / 4);
  data.ownVertices.resize(vertexCount);
  data.segs = {true, level->segs};
  data.ssectors = {true, level->subSectors};
  data.nodes = {true, level->nodes};
  tree::Tree decoded;
  tree::Findings findings;
  if (tree::readVanillaTree(data, &decoded, &findings) != tree::ReadOutcome::Ok) return false;
  level->nodes = encodeExtended(decoded, tree::TreeFormat::Xnod);
  level->segs.clear();
  level->subSectors.clear();
  return true;
}

bool writeXnodWad(const std::string& path, const std::vector<Node>& map01,
                  const std::vector<Node>& map02) {
  WadBuilder wad("PWAD");
  TestLevel first = TestLevel::withNodes(map01);
  TestLevel second = TestLevel::withNodes(map02);
  if (!storeAsXnod(&first) || !storeAsXnod(&second)) return false;
  first.addTo(wad, "MAP01");
  second.addTo(wad, "MAP02");
  return wad.writeTo(path);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "examples";
  bool ok = writeWad(folder + "/base.wad", baseTree(), baseTree()) &&
            writeWad(folder + "/rebuilt.wad", sameTreeStoredDifferently(), movedPartition()) &&
            writeXnodWad(folder + "/rebuilt-xnod.wad", sameTreeStoredDifferently(),
                         movedPartition());
  if (!ok) {
    std::fprintf(stderr, "make_examples: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
