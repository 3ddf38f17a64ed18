// Every level of Freedoom, rewritten through the library: stored otherwise
// with the same tree it must match the original without a word; with one
// change that matters it must report exactly that change; converted to the
// Hexen layout it must compare as the original does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "compare/normalize.h"
#include "tests/corpus/corpus.h"
#include "wad/wad_file.h"

namespace varnek::corpus {
namespace {

using testing::encodeHexenLines;
using testing::encodeNodes;
using testing::encodeSubSectors;
using testing::leaf;
using testing::putU16;

const std::string kBanner = "Compare Version 1.0\n\n";

struct LevelCase {
  std::string wad;    // "freedoom1.wad" or "freedoom2.wad"; "" when Freedoom is missing
  std::string level;  // "E1M1", "MAP01", ...
};

void PrintTo(const LevelCase& levelCase, std::ostream* out) {
  *out << levelCase.wad << " " << levelCase.level;
}

std::vector<LevelCase> everyLevel() {
  std::vector<LevelCase> cases;
  for (const char* wad : {"freedoom1.wad", "freedoom2.wad"}) {
    for (const std::string& level : levelNames(freedoomWad(wad))) cases.push_back({wad, level});
  }
  // Without Freedoom there is one case, which fails or skips.
  if (cases.empty()) cases.push_back({"", "missing"});
  return cases;
}

std::string caseName(const ::testing::TestParamInfo<LevelCase>& info) {
  return info.param.wad.empty() ? "FreedoomMissing"
                                : info.param.wad.substr(0, 9) + "_" + info.param.level;
}

std::string progressPrefix(const std::string& level) {
  char text[32];
  std::snprintf(text, sizeof text, "\r  %-8.8s: ", level.c_str());
  return text;
}

uint32_t seedFor(const std::string& text) {
  uint32_t hash = 2166136261u;  // FNV-1a: the same seeds everywhere
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

bool isNode(uint16_t child) { return (child & kSubSectorBit) == 0; }

// The level's NODES and SSECTORS as records, rewritten and stored back.
struct Tree {
  std::vector<Node> nodes;
  std::vector<SubSector> subSectors;

  explicit Tree(const LevelLumps& level)
      : nodes(decodeNodes(*level.find("NODES"))),
        subSectors(decodeSubSectors(*level.find("SSECTORS"))) {}
  void storeInto(LevelLumps& level) const {
    *level.find("NODES") = encodeNodes(nodes);
    *level.find("SSECTORS") = encodeSubSectors(subSectors);
  }
};

// ---- Ways to store the same tree

// Nodes in another order, the root still last; child references follow.
std::vector<uint16_t> permuteNodes(Tree& tree, std::mt19937& random) {
  const size_t count = tree.nodes.size();
  std::vector<uint16_t> newIndex(count);
  for (size_t i = 0; i < count; ++i) newIndex[i] = static_cast<uint16_t>(i);
  std::shuffle(newIndex.begin(), newIndex.end() - 1, random);
  std::vector<Node> moved(count);
  for (size_t i = 0; i < count; ++i) {
    Node node = tree.nodes[i];
    for (uint16_t& child : node.child) {
      if (isNode(child)) child = newIndex[child];
    }
    moved[newIndex[i]] = node;
  }
  tree.nodes = moved;
  return newIndex;
}

// Each direction times a whole number that keeps it within 16 bits.
void multiplyDirections(Tree& tree, std::mt19937& random) {
  for (Node& node : tree.nodes) {
    int longest = std::max(std::abs(int{node.dx}), std::abs(int{node.dy}));
    if (longest == 0 || longest > 32767) continue;
    int factor = std::uniform_int_distribution<int>(1, 32767 / longest)(random);
    node.dx = static_cast<int16_t>(node.dx * factor);
    node.dy = static_cast<int16_t>(node.dy * factor);
  }
}

// Each direction pointing the other way, with children and boxes exchanged.
void reverseDirections(Tree& tree, std::mt19937&) {
  for (Node& node : tree.nodes) {
    if (node.dx == -32768 || node.dy == -32768) continue;
    node.dx = static_cast<int16_t>(-node.dx);
    node.dy = static_cast<int16_t>(-node.dy);
    std::swap(node.child[0], node.child[1]);
    std::swap(node.bbox[0], node.bbox[1]);
  }
}

// SSECTORS in another order; the subsector references follow.
void renumberSubSectors(Tree& tree, std::mt19937& random) {
  const size_t count = tree.subSectors.size();
  std::vector<uint16_t> newIndex(count);
  for (size_t i = 0; i < count; ++i) newIndex[i] = static_cast<uint16_t>(i);
  std::shuffle(newIndex.begin(), newIndex.end(), random);
  std::vector<SubSector> moved(count);
  for (size_t i = 0; i < count; ++i) moved[newIndex[i]] = tree.subSectors[i];
  tree.subSectors = moved;
  for (Node& node : tree.nodes) {
    for (uint16_t& child : node.child) {
      if (!isNode(child)) child = leaf(newIndex[child & 0x7FFF]);
    }
  }
}

void changeBoxes(Tree& tree, std::mt19937& random) {
  for (Node& node : tree.nodes) {
    for (auto& box : node.bbox) {
      for (uint8_t& byte : box) byte = static_cast<uint8_t>(random());
    }
  }
}

// Each point moved along its line by whole steps of the shortest direction
// (any distance along an axis-parallel line).
void movePointsAlongLines(Tree& tree, std::mt19937& random) {
  for (Node& node : tree.nodes) {
    int stepX = node.dx, stepY = node.dy;
    if (stepX == 0 && stepY == 0) continue;
    if (stepX == 0) {
      stepY = 1;
    } else if (stepY == 0) {
      stepX = 1;
    } else {
      int divisor = gcd(stepX, stepY);
      stepX /= divisor;
      stepY /= divisor;
    }
    int steps = std::uniform_int_distribution<int>(-64, 64)(random);
    int x = node.x + steps * stepX;
    int y = node.y + steps * stepY;
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) continue;
    node.x = static_cast<int16_t>(x);
    node.y = static_cast<int16_t>(y);
  }
}

struct Storage {
  const char* name;
  std::function<void(Tree&, std::mt19937&)> apply;
};

const std::vector<Storage>& storageChanges() {
  static const std::vector<Storage> changes = {
      {"node order permuted", [](Tree& tree, std::mt19937& random) { permuteNodes(tree, random); }},
      {"directions multiplied", multiplyDirections},
      {"directions reversed", reverseDirections},
      {"subsectors renumbered", renumberSubSectors},
      {"boxes changed", changeBoxes},
      {"points moved along their lines", movePointsAlongLines},
      {"all of these at once",
       [](Tree& tree, std::mt19937& random) {
         movePointsAlongLines(tree, random);
         multiplyDirections(tree, random);
         reverseDirections(tree, random);
         changeBoxes(tree, random);
         renumberSubSectors(tree, random);
         permuteNodes(tree, random);
       }},
  };
  return changes;
}

class FreedoomLevel : public ::testing::TestWithParam<LevelCase> {
 protected:
  void SetUp() override {
    VARNEK_REQUIRE_CORPUS();
    iwad = freedoomWad(GetParam().wad);
    level = GetParam().level;
    std::optional<LevelLumps> read = readLevel(iwad, level);
    ASSERT_TRUE(read.has_value());
    ASSERT_TRUE(read->find("NODES") && read->find("SSECTORS") && read->find("LINEDEFS") &&
                read->find("THINGS"));
    original = *read;
    random.seed(seedFor(GetParam().wad + level));
  }

  // The file name for a copy of the level, unique within the process.
  std::string fileFor(const std::string& what) const {
    std::string name = GetParam().wad.substr(0, 9) + "-" + level + "-" + what + ".wad";
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
  }

  std::string iwad, level;
  LevelLumps original;
  std::mt19937 random;
};

// ---- 4. Stored otherwise, the same tree

using StoredOtherwise = FreedoomLevel;

TEST_P(StoredOtherwise, MatchesTheOriginalWithoutOutput) {
  for (const Storage& change : storageChanges()) {
    SCOPED_TRACE(change.name);
    LevelLumps copy = original;
    Tree tree(copy);
    change.apply(tree, random);
    tree.storeInto(copy);
    ASSERT_NE(*copy.find("NODES"), *original.find("NODES"));
    const std::string wad = writeLevel(fileFor(change.name), copy);

    LibraryRun run = runLibrary({iwad, wad, level});
    EXPECT_EQ(run.total, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kBanner);
    EXPECT_NE(run.console.find(progressPrefix(level) + "{NODES Match}\r\n"), std::string::npos)
        << run.console;
  }
}

INSTANTIATE_TEST_SUITE_P(Freedoom, StoredOtherwise, ::testing::ValuesIn(everyLevel()), caseName);

// ---- 4. One change that matters

// Where each node reached from the root lies: its path and its parent.
struct Place {
  std::string path;
  int parent = -1;
};

std::vector<std::optional<Place>> placesOf(const std::vector<Node>& nodes) {
  std::vector<std::optional<Place>> places(nodes.size());
  std::vector<int> pending{static_cast<int>(nodes.size()) - 1};
  places.back() = Place{};
  while (!pending.empty()) {
    int at = pending.back();
    pending.pop_back();
    for (int side = 0; side < 2; ++side) {
      uint16_t child = nodes[at].child[side];
      if (!isNode(child) || places[child]) continue;
      places[child] = Place{places[at]->path + (side == 0 ? 'R' : 'L'), at};
      pending.push_back(child);
    }
  }
  return places;
}

using OneChange = FreedoomLevel;

// The changed copy is also stored otherwise (nodes permuted, directions
// reversed, subsectors renumbered), so that its node line shows an index and
// an orientation of its own that normalization must undo.
TEST_P(OneChange, IsReportedOnceAtItsPath) {
  const std::vector<Node> stored = decodeNodes(*original.find("NODES"));
  std::vector<Node> normalized = stored;
  normalizePartitions(static_cast<int32_t>(normalized.size()), normalized.data());
  // Paths are letters of the normalized trees.
  const std::vector<std::optional<Place>> places = placesOf(normalized);

  auto pick = [&](const std::function<bool(const Node&)>& fits) -> int {
    std::vector<int> candidates;
    for (size_t i = 0; i + 1 < stored.size(); ++i) {
      if (places[i] && fits(normalized[i])) candidates.push_back(static_cast<int>(i));
    }
    if (candidates.empty()) return -1;
    return candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random)];
  };

  struct Change {
    const char* name;
    int node;
    std::function<void(Tree&, int)> apply;  // on the node's own index
    bool nearMiss;
  };
  const std::vector<Change> changes = {
      // A diagonal line with a short direction: moving the point one unit
      // off the line leaves tx and ty within the tolerance.
      {"partition moved a little off its line", pick([](const Node& n) {
         return n.dx != 0 && n.dy != 0 && std::abs(int{n.dx}) >= 2 && std::abs(int{n.dx}) <= 500 &&
                n.x < 32767;
       }),
       [](Tree& tree, int at) { ++tree.nodes[at].x; }, true},
      {"axis-parallel partition moved off its line",
       pick([](const Node& n) { return (n.dx == 0 && n.x < 32000) || (n.dy == 0 && n.y < 32000); }),
       [](Tree& tree, int at) {
         Node& node = tree.nodes[at];
         if (node.dx == 0) {
           node.x = static_cast<int16_t>(node.x + 8);
         } else {
           node.y = static_cast<int16_t>(node.y + 8);
         }
       },
       false},
      {"subtree replaced by a subsector reference", pick([](const Node&) { return true; }),
       [&places](Tree& tree, int at) {
         Node& parent = tree.nodes[places[at]->parent];
         parent.child[parent.child[0] == at ? 0 : 1] = leaf(0);
       },
       false},
  };

  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    ASSERT_GE(change.node, 0) << "no node of " << level << " fits";
    const Place& place = *places[change.node];
    SCOPED_TRACE("node " + std::to_string(change.node) + " at \"" + place.path + "\"");

    // Change the node, then store the tree otherwise; remember where the
    // node went.
    LevelLumps copy = original;
    Tree tree(copy);
    change.apply(tree, change.node);
    reverseDirections(tree, random);
    renumberSubSectors(tree, random);
    const int movedTo = permuteNodes(tree, random)[change.node];
    tree.storeInto(copy);
    const std::string wad = writeLevel(fileFor(change.name), copy);

    std::string expected;
    if (std::string(change.name) == "subtree replaced by a subsector reference") {
      expected = "\n" + place.path + ": Leaf != Node";
    } else {
      std::vector<Node> changed = tree.nodes;
      normalizePartitions(static_cast<int32_t>(changed.size()), changed.data());
      std::string nearMiss;
      ASSERT_FALSE(sameLine(normalized[change.node], changed[movedTo], &nearMiss));
      EXPECT_EQ(!nearMiss.empty(), change.nearMiss) << nearMiss;
      expected = nearMiss + "\n" + place.path + ":" +
                 nodeLine(normalized[change.node], change.node) +
                 nodeLine(changed[movedTo], movedTo);
    }

    LibraryRun run = runLibrary({iwad, wad, level});
    EXPECT_EQ(run.total, 1);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, kBanner);
    EXPECT_NE(run.console.find(progressPrefix(level) + "\r\n"), std::string::npos) << run.console;
  }
}

INSTANTIATE_TEST_SUITE_P(Freedoom, OneChange, ::testing::ValuesIn(everyLevel()), caseName);

// ---- 6. The Hexen layout

// The level with 16-byte lines and 20-byte things; a BEHAVIOR lump behind
// BLOCKMAP when asked for.
LevelLumps inHexenLayout(const LevelLumps& level, bool withBehavior) {
  LevelLumps hexen = level;
  const Bytes& doomLines = *level.find("LINEDEFS");
  std::vector<LineDef> lines;
  for (size_t at = 0; at + 14 <= doomLines.size(); at += 14) {
    auto field = [&](size_t offset) {
      return static_cast<uint16_t>(doomLines[at + offset] | doomLines[at + offset + 1] << 8);
    };
    LineDef line;
    line.start = field(0);
    line.end = field(2);
    line.flags = field(4);
    line.special = static_cast<uint8_t>(field(6));
    line.args[0] = static_cast<uint8_t>(field(8));
    line.sideDef[0] = field(10);
    line.sideDef[1] = field(12);
    lines.push_back(line);
  }
  *hexen.find("LINEDEFS") = encodeHexenLines(lines);

  const Bytes& doomThings = *level.find("THINGS");
  Bytes things;
  for (size_t at = 0; at + 10 <= doomThings.size(); at += 10) {
    auto field = [&](size_t offset) {
      return static_cast<uint16_t>(doomThings[at + offset] | doomThings[at + offset + 1] << 8);
    };
    putU16(things, 0);  // thing id
    putU16(things, field(0));
    putU16(things, field(2));
    putU16(things, 0);  // height
    putU16(things, field(4));
    putU16(things, field(6));
    putU16(things, field(8));
    things.insert(things.end(), 6, 0);  // special and its arguments
  }
  *hexen.find("THINGS") = things;
  if (withBehavior)
    hexen.lumps.emplace_back("BEHAVIOR", Bytes{'A', 'C', 'S', 0, 8, 0, 0, 0, 0, 0, 0, 0});
  return hexen;
}

using HexenLayout = FreedoomLevel;

TEST_P(HexenLayout, ComparesAsTheOriginal) {
  // Something that differs from the original: the root's right subtree
  // replaced by a subsector reference.
  LevelLumps cut = original;
  {
    Tree tree(cut);
    Node& root = tree.nodes.back();
    root.child[isNode(root.child[0]) ? 0 : 1] = leaf(0);
    tree.storeInto(cut);
  }
  const std::string cutWad = writeLevel(fileFor("cut"), cut);

  for (bool withBehavior : {true, false}) {
    SCOPED_TRACE(withBehavior ? "with BEHAVIOR" : "without BEHAVIOR");
    const std::string hexenWad = writeLevel(fileFor(withBehavior ? "hexen" : "hexen-no-behavior"),
                                            inHexenLayout(original, withBehavior));

    // The level reads as Hexen, with the original's lines.
    WadFile doomFile(iwad);
    WadFile hexenFile(hexenWad);
    Level doomLevel(&doomFile, level.c_str());
    Level hexenLevel(&hexenFile, level.c_str());
    EXPECT_FALSE(doomLevel.hexenFormat);
    EXPECT_TRUE(hexenLevel.hexenFormat);
    ASSERT_EQ(hexenLevel.lineDefs.size(), doomLevel.lineDefs.size());
    for (size_t i = 0; i < doomLevel.lineDefs.size(); ++i) {
      const LineDef& a = doomLevel.lineDefs[i];
      const LineDef& b = hexenLevel.lineDefs[i];
      ASSERT_TRUE(a.start == b.start && a.end == b.end && a.sideDef[0] == b.sideDef[0] &&
                  a.sideDef[1] == b.sideDef[1])
          << "line " << i;
    }
    EXPECT_EQ(hexenLevel.slot(LumpRole::Things).count, doomLevel.slot(LumpRole::Things).count);

    // Each comparison with the original on either side, and again with the
    // Hexen copy in its place.
    struct Pair {
      std::string first, second;
    };
    const std::vector<std::pair<Pair, std::vector<Pair>>> table = {
        {{iwad, iwad}, {{hexenWad, iwad}, {iwad, hexenWad}, {hexenWad, hexenWad}}},
        {{iwad, cutWad}, {{hexenWad, cutWad}}},
        {{cutWad, iwad}, {{cutWad, hexenWad}}},
    };
    for (const auto& [reference, withHexen] : table) {
      const LibraryRun expected = runLibrary({reference.first, reference.second, level});
      EXPECT_EQ(expected.total, reference.first == reference.second ? 0 : 1);
      for (const Pair& pair : withHexen) {
        SCOPED_TRACE(pair.first + " against " + pair.second);
        const LibraryRun run = runLibrary({pair.first, pair.second, level});
        EXPECT_EQ(run.total, expected.total);
        EXPECT_EQ(run.out, expected.out);
        EXPECT_EQ(run.err, kBanner);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Freedoom, HexenLayout, ::testing::ValuesIn(everyLevel()), caseName);

}  // namespace
}  // namespace varnek::corpus
