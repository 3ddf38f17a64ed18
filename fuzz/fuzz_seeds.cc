// Writes seed inputs for the two fuzz targets.
//
//   fuzz_seeds fixtures DIR          small WADs made in code into DIR/wad,
//                                    pairs of node arrays into DIR/nodes
//   fuzz_seeds extract WAD DIR N     the N smallest levels of WAD, each as a
//                                    PWAD of its own, into DIR
//   fuzz_seeds pair A B DIR          for every level of the one-level WAD A
//                                    that B holds too: its two node arrays
//                                    as a nodes_fuzzer input, into DIR
//
// Levels taken from game WADs stay in the seed folder; nothing of them is
// committed.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/output.h"
#include "level/level.h"
#include "testing/wad_builder.h"
#include "wad/names.h"
#include "wad/wad_file.h"
#include "wad/wad_stack.h"

using namespace varnek;
using namespace varnek::testing;

namespace {

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// The nodes_fuzzer input: flags, the first array's count, both arrays.
Bytes nodesInput(uint8_t flags, const Bytes& nodes1, const Bytes& nodes2) {
  Bytes out{flags};
  putU16(out, static_cast<uint16_t>(nodes1.size() / kNodeSize));
  out.insert(out.end(), nodes1.begin(), nodes1.end());
  out.insert(out.end(), nodes2.begin(), nodes2.end());
  return out;
}

std::vector<Node> exampleTree1() {
  return {makeNode(0, 0, 0, 1, leaf(0), leaf(1)), makeNode(64, 64, 1, 0, leaf(2), leaf(3)),
          makeNode(0, 64, 1, 0, 0, 1)};
}

std::vector<Node> exampleTree2() {
  return {makeNode(32, 0, 0, 1, leaf(0), leaf(1)), makeNode(64, 100, 1, 0, leaf(3), leaf(4)),
          makeNode(64, 64, 1, 0, leaf(2), 1), makeNode(0, 64, 1, 0, 0, 2)};
}

// The example tree once more: other order, longer and reversed directions.
std::vector<Node> exampleTreeStoredDifferently() {
  return {makeNode(256, 64, -32, 0, leaf(4), leaf(2)), makeNode(0, 512, 0, -8, leaf(1), leaf(0)),
          makeNode(64, 32, 0, 16, 0, 1)};
}

std::vector<Node> nearMisses() {
  return {makeNode(0, 0, 7, 143, leaf(0), leaf(1)), makeNode(0, 0, 1000, 1, leaf(2), 0),
          makeNode(0, 0, 3, 2, 1, leaf(3))};
}

std::vector<Node> nearMissesMoved() {
  return {makeNode(5, 102, 7, 143, leaf(0), leaf(1)), makeNode(1, 0, 1000, 1, leaf(2), 0),
          makeNode(2, 1, 3, 2, 1, leaf(3))};
}

// Node i refers twice to node i - 1.
std::vector<Node> sharedChain(int depth) {
  std::vector<Node> nodes{makeNode(0, 0, 1, 0, leaf(0), leaf(1))};
  for (int i = 1; i < depth; ++i) {
    nodes.push_back(makeNode(0, static_cast<int16_t>(i), 1, 0, static_cast<uint16_t>(i - 1),
                             static_cast<uint16_t>(i - 1)));
  }
  return nodes;
}

std::vector<Node> cycle() {
  return {makeNode(0, 0, 1, 0, 1, leaf(0)), makeNode(0, 8, 0, 1, 0, leaf(1))};
}

bool fixtures(const std::string& dir) {
  bool ok = true;
  auto wad = [&](const std::string& name, const WadBuilder& builder) {
    ok = writeFile(dir + "/wad/" + name, builder.build()) && ok;
  };
  {
    WadBuilder b;
    TestLevel::withNodes(exampleTree1()).addTo(b, "MAP01");
    TestLevel::withNodes(exampleTree2()).addTo(b, "MAP02");
    wad("two-levels.wad", b);
  }
  {
    WadBuilder b;
    TestLevel::withNodes(exampleTreeStoredDifferently()).addTo(b, "E1M1");
    TestLevel::withNodes(cycle()).addTo(b, "E1M2");
    wad("episodic.wad", b);
  }
  {
    WadBuilder b("IWAD");
    b.lump("SHT2A0").lump("FLOOR0_1").lump("CEIL1_1");
    TestLevel::withNodes(sharedChain(12)).addTo(b, "MAP01");
    wad("doom2-iwad.wad", b);
  }
  {
    WadBuilder b;
    TestLevel level = TestLevel::withNodes(nearMisses());
    level.hasBehavior = true;
    level.behavior = Bytes(16, 0);
    level.addTo(b, "MAP01");
    wad("hexen.wad", b);
  }
  {
    // A patch for the Heretic base of wad_fuzzer: no marker, known flats.
    WadBuilder b;
    TestLevel::withNodes(exampleTree2()).addTo(b, "E1M1");
    wad("heretic-patch.wad", b);
  }
  {
    WadBuilder b;
    b.rawEntry("MAP01", 0xFFFFFFF0u, 0xFFFFFFFFu).rawEntry("NODES", 12, 0x7FFFFFFF);
    wad("wild-entries.wad", b);
  }
  ok = writeFile(dir + "/wad/empty-pwad.wad", Bytes{'P', 'W', 'A', 'D'}) && ok;

  auto pair = [&](const std::string& name, uint8_t flags, const std::vector<Node>& a,
                  const std::vector<Node>& b) {
    ok = writeFile(dir + "/nodes/" + name, nodesInput(flags, encodeNodes(a), encodeNodes(b))) && ok;
  };
  pair("example", 0, exampleTree1(), exampleTree2());
  pair("stored-differently", 0, exampleTree1(), exampleTreeStoredDifferently());
  pair("near-misses", 0, nearMisses(), nearMissesMoved());
  pair("shared-chain", 0, sharedChain(40), sharedChain(40));
  pair("cycle", 1, cycle(), cycle());
  return ok;
}

// A level's entries: the marker and the level lumps that follow it.
struct LevelSpan {
  uint32_t marker;
  uint32_t count;  // entries after the marker
  uint64_t bytes;
};

bool isLevelLump(const char* name) {
  for (const char* lump : kLevelLumpNames) {
    if (sameLumpName(name, lump)) return true;
  }
  return false;
}

bool extract(const std::string& path, const std::string& dir, size_t wanted) {
  DiscardingOutput sink;
  WadFile wad(path, sink.output);
  if (wad.status != OpenStatus::Ok) {
    std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<LevelSpan> levels;
  for (uint32_t i = 0; i < wad.directory.size(); ++i) {
    if (!isLevelName(wad.directory[i].name)) continue;
    LevelSpan span{i, 0, 0};
    while (i + 1 + span.count < wad.directory.size() &&
           isLevelLump(wad.directory[i + 1 + span.count].name)) {
      span.bytes += wad.directory[i + 1 + span.count].size;
      ++span.count;
    }
    levels.push_back(span);
  }
  std::sort(levels.begin(), levels.end(),
            [](const LevelSpan& a, const LevelSpan& b) { return a.bytes < b.bytes; });
  levels.resize(std::min(levels.size(), wanted));
  std::string base = path.substr(path.find_last_of('/') + 1);
  base = base.substr(0, base.find('.'));
  bool ok = true;
  for (const LevelSpan& span : levels) {
    WadBuilder out;
    std::vector<uint8_t> data;
    for (uint32_t k = 0; k <= span.count; ++k) {
      const LumpEntry& entry = wad.directory[span.marker + k];
      readLump(&entry, wad, false, &data);
      out.lump(std::string(entry.name, strnlen(entry.name, 8)), data);
    }
    std::string name(wad.directory[span.marker].name, strnlen(wad.directory[span.marker].name, 8));
    ok = out.writeTo(dir + "/" + base + "-" + name + ".wad") && ok;
  }
  return ok;
}

bool pairLevels(const std::string& first, const std::string& second, const std::string& dir) {
  DiscardingOutput sink;
  WadFile a(first, sink.output);
  WadFile b(second, sink.output);
  if (a.status != OpenStatus::Ok || b.status != OpenStatus::Ok || a.firstLevel == nullptr) {
    std::fprintf(stderr, "fuzz_seeds: cannot pair %s and %s\n", first.c_str(), second.c_str());
    return false;
  }
  char name[9] = {};
  std::memcpy(name, a.firstLevel->name, 8);
  Level level1(&a, name, sink.output);
  Level level2(&b, name, sink.output);
  auto nodes = [](const Level& level) { return encodeNodes(level.nodes); };
  std::string base = second.substr(second.find_last_of('/') + 1);
  base = base.substr(0, base.find('.'));
  return writeFile(dir + "/" + base + "-pair", nodesInput(0, nodes(level1), nodes(level2)));
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  bool ok = false;
  if (mode == "fixtures" && argc == 3) {
    ok = fixtures(argv[2]);
  } else if (mode == "extract" && argc == 5) {
    ok = extract(argv[2], argv[3], std::strtoul(argv[4], nullptr, 10));
  } else if (mode == "pair" && argc == 5) {
    ok = pairLevels(argv[2], argv[3], argv[4]);
  } else {
    std::fprintf(stderr,
                 "usage: fuzz_seeds fixtures DIR | extract WAD DIR N | pair A.wad B.wad DIR\n");
    return 2;
  }
  return ok ? 0 : 1;
}
