// Writes a pair of small example WADs into a folder:
//   base.wad     MAP01 and MAP02, as one node builder might have written them;
//   rebuilt.wad  the same two levels from "another builder": MAP01 holds the
//                same tree stored differently (other node order, longer and
//                reversed directions, other subsector numbers), MAP02 has one
//                partition line moved.
// No game data is involved: the levels are made here, byte by byte.
#include <cstdio>
#include <string>
#include <vector>

#include "testing/wad_builder.h"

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
      makeNode(256, 64, -32, 0, leaf(4), leaf(2)),  // the east half's node, reversed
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

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "examples";
  bool ok = writeWad(folder + "/base.wad", baseTree(), baseTree()) &&
            writeWad(folder + "/rebuilt.wad", sameTreeStoredDifferently(), movedPartition());
  if (!ok) {
    std::fprintf(stderr, "make_examples: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
