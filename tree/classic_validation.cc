#include "tree/classic_validation.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>


namespace varnek {

namespace {

// Counts are kept as the 32-bit signed values the messages have always shown.
int asInt(uint32_t value) { return static_cast<int>(value); }

// Eight 16-bit words of a record array as the lanes of one vector.  The
// checks of a valid level test every reference of every record; GCC at -O2
// vectorises none of the scalar loops, whose records lie 6 to 28 bytes
// apart, so they are written on the vectors of the compiler's extension.
// It pays: the checks of a level take a third to two fifths of the time of
// those loops (varnek_bench BM_Validate), varnek 11 to 13% less on the
// freedoom2 and nodes cases.
using Lanes = int16_t __attribute__((vector_size(16)));
using UnsignedLanes = uint16_t __attribute__((vector_size(16)));
// The same 16 bytes as four 32-bit words: a node's dx and dy, a
// subsector's num and first.
using Pairs = int32_t __attribute__((vector_size(16)));
using UnsignedPairs = uint32_t __attribute__((vector_size(16)));
constexpr int kLanes = 8;
constexpr int kVectorBytes = 16;

template <typename Vector>
Vector loadVector(const unsigned char* p) {
  Vector vector;
  std::memcpy(&vector, p, sizeof vector);
  return vector;
}

// One test of a word: word + add (wrapping) above limit, both as signed
// words.  The unsigned test w + a > l is the signed one of w + (a + 2^15)
// against l ^ 2^15.
struct WordTest {
  uint16_t add = 0;
  int16_t limit = INT16_MAX;  // no word is above: the word is not tested
};

constexpr WordTest unsignedAbove(uint16_t add, uint16_t limit) {
  return {static_cast<uint16_t>(add + 0x8000u), static_cast<int16_t>(limit ^ 0x8000u)};
}

// The largest index below `count`, as the limit of an unsigned test; false
// when there is none.  From 65,536 on every word is an index below `count`.
bool lastIndex(uint32_t count, uint16_t* last) {
  if (count == 0) return false;
  *last = static_cast<uint16_t>(std::min<uint32_t>(count, 0x10000) - 1);
  return true;
}

// True when vector k of a block of records of `words` words holds word
// `word` of a record in one of its lanes: lane j holds word (8k + j) % words.
constexpr bool vectorHolds(int k, int words, int word) {
  for (int j = 0; j < kLanes; ++j) {
    if ((k * kLanes + j) % words == word) return true;
  }
  return false;
}

// The tests of the lanes of a block of `Vectors` vectors holding a whole
// number of records of `Words` words, and a mask of the lanes of the words
// whose bits are set in `markedWords`.
template <int Vectors>
struct LaneTests {
  UnsignedLanes add[Vectors];
  Lanes limit[Vectors];
  Lanes marked[Vectors];
};

template <int Vectors, int Words>
LaneTests<Vectors> laneTests(const WordTest (&tests)[Words], uint32_t markedWords = 0) {
  static_assert(Vectors * kLanes % Words == 0);
  LaneTests<Vectors> lanes;
  for (int k = 0; k < Vectors; ++k) {
    for (int j = 0; j < kLanes; ++j) {
      const int word = (k * kLanes + j) % Words;
      lanes.add[k][j] = tests[word].add;
      lanes.limit[k][j] = tests[word].limit;
      lanes.marked[k][j] = (markedWords >> word & 1) != 0 ? -1 : 0;
    }
  }
  return lanes;
}

Lanes above(UnsignedLanes words, UnsignedLanes add, Lanes limit) {
  return reinterpret_cast<Lanes>(words + add) > limit;
}

bool anyLane(Lanes lanes) {
  int16_t any = 0;
  for (int j = 0; j < kLanes; ++j) any |= lanes[j];
  return any != 0;
}

// The or of test(p, k) over vector k, at p, of each of `blocks` blocks of
// `Vectors` vectors; k is a constant, so that a test can leave out the
// vectors that hold nothing it tests.
template <int Vectors, typename Vector, typename Test>
Vector orOverBlocks(const void* records, size_t blocks, Test test) {
  const unsigned char* bytes = static_cast<const unsigned char*>(records);
  Vector bad{};
  const auto testBlock = [&]<int... k>(std::integer_sequence<int, k...>) {
    ((bad |= test(bytes + k * kVectorBytes, std::integral_constant<int, k>{})), ...);
  };
  for (size_t b = 0; b < blocks; ++b, bytes += Vectors * kVectorBytes) {
    testBlock(std::make_integer_sequence<int, Vectors>{});
  }
  return bad;
}

// Every word of `blocks` blocks tested by `lanes`.
template <int Vectors>
bool anyAbove(const void* records, size_t blocks, const LaneTests<Vectors>& lanes) {
  return anyLane(orOverBlocks<Vectors, Lanes>(records, blocks, [&](const unsigned char* p, int k) {
    return above(loadVector<UnsignedLanes>(p), lanes.add[k], lanes.limit[k]);
  }));
}

// The counts that the references of a level are tested against.
struct Counts {
  uint32_t vertices, sideDefs, sectors, lineDefs, segs, subSectors, nodes;
};

// The records from `from` on, one by one.
template <typename Record, typename Bad>
bool restPass(size_t from, const std::vector<Record>& records, Bad bad) {
  bool any = false;
  for (size_t i = from; i < records.size(); ++i) any |= bad(records[i]);
  return !any;
}

bool lineBad(const LineDef& line, const Counts& n) {
  bool bad = (line.start >= n.vertices) | (line.end >= n.vertices);
  for (uint16_t sideDef : line.sideDef) bad |= (sideDef != 0xFFFF) & (sideDef >= n.sideDefs);
  return bad;
}

bool segBad(const Seg& seg, const Counts& n) {
  return (seg.start >= n.vertices) | (seg.end >= n.vertices) | (seg.lineDef >= n.lineDefs) |
         (seg.start == seg.end);
}

bool subSectorBad(const SubSector& subSector, const Counts& n) {
  return (subSector.first >= n.segs) | (uint32_t{subSector.first} + subSector.num > n.segs);
}

bool nodeBad(const Node& node, const Counts& n) {
  bool bad = (node.dx == 0) & (node.dy == 0);
  for (uint16_t child : node.child) {
    const uint32_t limit = (child & kSubSectorBit) ? n.subSectors : n.nodes;
    bad |= uint32_t{child & 0x7FFFu} >= limit;
  }
  return bad;
}

static_assert(sizeof(LineDef) == 20 && offsetof(LineDef, sideDef) == 10);
static_assert(sizeof(SideDef) == 2 && sizeof(Seg) == 6 && offsetof(Seg, lineDef) == 4);
static_assert(offsetof(SubSector, num) == 0 && offsetof(SubSector, first) == 2);
static_assert(offsetof(Node, dx) == 4 && offsetof(Node, dy) == 6 && offsetof(Node, child) == 24);

// Four lines in five vectors: start and end below the vertices; a sidedef
// + 1 (0xFFFF, none, wraps to 0) at most the sidedef count.
bool linesPass(const std::vector<LineDef>& lines, const Counts& n) {
  constexpr int kVectors = 5;
  constexpr size_t kRecords = kVectors * kVectorBytes / sizeof(LineDef);
  const size_t blocks = lines.size() / kRecords;
  if (blocks != 0) {
    uint16_t vertex;
    if (!lastIndex(n.vertices, &vertex)) return false;
    const uint16_t sideDefs = static_cast<uint16_t>(std::min<uint32_t>(n.sideDefs, 0xFFFF));
    const WordTest side = unsignedAbove(1, sideDefs);
    const WordTest vertexTest = unsignedAbove(0, vertex);
    const WordTest words[10] = {vertexTest, vertexTest, {}, {}, {}, side, side, {}, {}, {}};
    if (anyAbove(lines.data(), blocks, laneTests<kVectors>(words))) return false;
  }
  return restPass(blocks * kRecords, lines, [&](const LineDef& line) { return lineBad(line, n); });
}

// Sidedefs are 8 to a vector, 32 to a block; every one's sector is tested.
bool sideDefsPass(const std::vector<SideDef>& sideDefs, const Counts& n) {
  constexpr int kVectors = 4;
  constexpr size_t kRecords = kVectors * kVectorBytes / sizeof(SideDef);
  if (sideDefs.empty()) return true;
  uint16_t sector;
  if (!lastIndex(n.sectors, &sector)) return false;
  const size_t blocks = sideDefs.size() / kRecords;
  const WordTest words[1] = {unsignedAbove(0, sector)};
  if (anyAbove(sideDefs.data(), blocks, laneTests<kVectors>(words))) return false;
  return restPass(blocks * kRecords, sideDefs,
                  [&](const SideDef& sideDef) { return sideDef.sector > sector; });
}

// Eight segs in three vectors: start and end below the vertices, lineDef
// below the lines, and each word unlike the word after it (loaded again a
// word further on) in the lanes of start.  The blocks end two bytes before
// the records do, for that second load.
bool segsPass(const std::vector<Seg>& segs, const Counts& n) {
  constexpr int kVectors = 3;
  constexpr size_t kRecords = kVectors * kVectorBytes / sizeof(Seg);
  const size_t blocks = segs.empty() ? 0 : (segs.size() - 1) / kRecords;
  if (blocks != 0) {
    uint16_t vertex, lineDef;
    if (!lastIndex(n.vertices, &vertex) || !lastIndex(n.lineDefs, &lineDef)) return false;
    const WordTest vertexTest = unsignedAbove(0, vertex);
    const WordTest words[3] = {vertexTest, vertexTest, unsignedAbove(0, lineDef)};
    const LaneTests<kVectors> lanes = laneTests<kVectors>(words, 1u << 0);
    const Lanes bad =
        orOverBlocks<kVectors, Lanes>(segs.data(), blocks, [&](const unsigned char* p, int k) {
          const UnsignedLanes words = loadVector<UnsignedLanes>(p);
          const UnsignedLanes next = loadVector<UnsignedLanes>(p + 2);
          return above(words, lanes.add[k], lanes.limit[k]) | ((words == next) & lanes.marked[k]);
        });
    if (anyLane(bad)) return false;
  }
  return restPass(blocks * kRecords, segs, [&](const Seg& seg) { return segBad(seg, n); });
}

// Sixteen subsectors in four vectors of their 32-bit words: first below
// the segs, and first + num at most the segs.
bool subSectorsPass(const std::vector<SubSector>& subSectors, const Counts& n) {
  constexpr int kVectors = 4;
  constexpr size_t kRecords = kVectors * kVectorBytes / sizeof(SubSector);
  const size_t blocks = subSectors.size() / kRecords;
  if (blocks != 0) {
    if (n.segs == 0) return false;
    // The counts come from lump sizes, below 2^32 bytes: as signed words
    // they compare with sums of two 16-bit words.
    const int32_t segs = static_cast<int32_t>(std::min<uint32_t>(n.segs, INT32_MAX));
    constexpr bool kFirstHigh = std::endian::native == std::endian::little;
    const Pairs lastSeg = Pairs{} + (segs - 1);
    const Pairs segCount = Pairs{} + segs;
    const Pairs bad =
        orOverBlocks<kVectors, Pairs>(subSectors.data(), blocks, [&](const unsigned char* p, int) {
          const UnsignedPairs words = loadVector<UnsignedPairs>(p);
          const Pairs high = reinterpret_cast<Pairs>(words >> 16);
          const Pairs low = reinterpret_cast<Pairs>(words & 0xFFFF);
          const Pairs first = kFirstHigh ? high : low;
          return (first > lastSeg) | (high + low > segCount);
        });
    if ((bad[0] | bad[1] | bad[2] | bad[3]) != 0) return false;
  }
  return restPass(blocks * kRecords, subSectors,
                  [&](const SubSector& subSector) { return subSectorBad(subSector, n); });
}

// Four nodes in seven vectors.  A child below 0x8000 is a node: as a signed
// word at most the last node; one from 0x8000 on a subsector: at most
// 0x8000 + the last subsector, unsigned.  dx and dy, a 32-bit word, are not
// both 0.  Only the vectors that hold a child or a direction are tested:
// the fifth holds bounding boxes only.
bool nodesPass(const std::vector<Node>& nodes, const Counts& n) {
  constexpr int kVectors = 7;
  constexpr int kWords = 14;
  constexpr size_t kRecords = kVectors * kVectorBytes / sizeof(Node);
  const size_t blocks = nodes.size() / kRecords;
  if (blocks != 0) {
    const int16_t lastNode = static_cast<int16_t>(std::min<uint32_t>(n.nodes, kSubSectorBit) - 1);
    const uint32_t subSectors = std::min<uint32_t>(n.subSectors, kSubSectorBit);
    const WordTest nodeChild{0, lastNode};
    const WordTest subSectorChild = unsignedAbove(0, static_cast<uint16_t>(kSubSectorNumberMask + subSectors));
    WordTest asNodes[kWords] = {};
    WordTest asSubSectors[kWords] = {};
    asNodes[12] = asNodes[13] = nodeChild;
    asSubSectors[12] = asSubSectors[13] = subSectorChild;
    const LaneTests<kVectors> first = laneTests<kVectors>(asNodes, 1u << 2 | 1u << 3);
    const LaneTests<kVectors> second = laneTests<kVectors>(asSubSectors);
    const Lanes bad =
        orOverBlocks<kVectors, Lanes>(nodes.data(), blocks, [&](const unsigned char* p, auto k) {
          const UnsignedLanes words = loadVector<UnsignedLanes>(p);
          Lanes found{};
          if constexpr (vectorHolds(k, kWords, 12) || vectorHolds(k, kWords, 13)) {
            found |= above(words, first.add[k], first.limit[k]) |
                     above(words, second.add[k], second.limit[k]);
          }
          if constexpr (vectorHolds(k, kWords, 2)) {
            const Pairs none = reinterpret_cast<UnsignedPairs>(words) == 0;
            found |= reinterpret_cast<Lanes>(none) & first.marked[k];
          }
          return found;
        });
    if (anyLane(bad)) return false;
  }
  return restPass(blocks * kRecords, nodes, [&](const Node& node) { return nodeBad(node, n); });
}

// True when the checks of findClassicFaults find nothing, told without a message and
// without a branch per record: a valid level, the usual case, is done with
// this one pass.  Stricter than findClassicFaults in one point, so it can answer
// false for a valid level, and findClassicFaults then decides: it wants every
// sidedef's sector in range, not only those of sidedefs that lines refer
// to.
bool passesEveryCheck(const Level& level) {
  const Counts n{level.slot(LumpRole::Vertexes).count, level.slot(LumpRole::SideDefs).count,
                 level.slot(LumpRole::Sectors).count,  level.slot(LumpRole::LineDefs).count,
                 level.slot(LumpRole::Segs).count,     level.slot(LumpRole::SSectors).count,
                 level.slot(LumpRole::Nodes).count};
  if (n.nodes < 2) return false;
  return linesPass(level.lineDefs, n) && sideDefsPass(level.sideDefs, n) &&
         segsPass(level.segs, n) && subSectorsPass(level.subSectors, n) &&
         nodesPass(level.nodes, n);
}

}  // namespace

bool findClassicFaults(const Level& level, LevelFaultSink sink) {
  if (passesEveryCheck(level)) return true;
  const auto slot = [&](LumpRole role) -> const LumpSlot& { return level.slot(role); };
  const std::vector<LineDef>& lineDefs = level.lineDefs;
  const std::vector<SideDef>& sideDefs = level.sideDefs;
  const std::vector<Seg>& segs = level.segs;
  const std::vector<SubSector>& subSectors = level.subSectors;
  const std::vector<Node>& nodes = level.nodes;
  // Something is wrong, or a sidedef that no line uses faces no sector:
  // the checks again, one by one, with their findings.
  bool valid = true;
  auto fault = [&](LevelFaultKind kind, int index, int part, int value, int count) {
    sink.take(sink.context, LevelFault{kind, static_cast<uint8_t>(part), index, value, count});
    valid = false;
  };
  const int vertexCount = asInt(slot(LumpRole::Vertexes).count);
  const int sideDefCount = asInt(slot(LumpRole::SideDefs).count);
  const int sectorCount = asInt(slot(LumpRole::Sectors).count);
  const int lineDefCount = asInt(slot(LumpRole::LineDefs).count);
  const int segCount = asInt(slot(LumpRole::Segs).count);
  const int subSectorCount = asInt(slot(LumpRole::SSectors).count);
  const int nodeCount = asInt(slot(LumpRole::Nodes).count);
  const uint32_t sideDefTotal = slot(LumpRole::SideDefs).count;

  std::vector<bool> referenced(sideDefTotal, false);
  for (size_t i = 0; i < lineDefs.size(); ++i) {
    const LineDef& line = lineDefs[i];
    const int index = static_cast<int>(i);
    if (line.start >= slot(LumpRole::Vertexes).count) {
      fault(LevelFaultKind::LineVertex, index, 0, int{line.start}, vertexCount);
    }
    if (line.end >= slot(LumpRole::Vertexes).count) {
      fault(LevelFaultKind::LineVertex, index, 1, int{line.end}, vertexCount);
    }
    for (int side : {1, 0}) {
      const uint16_t sideDef = line.sideDef[side];
      if (sideDef == 0xFFFF) continue;
      if (sideDef < sideDefTotal) {
        referenced[sideDef] = true;
      } else {
        fault(LevelFaultKind::LineSideDef, index, side, int{sideDef}, sideDefCount);
      }
    }
  }

  for (size_t i = 0; i < sideDefs.size(); ++i) {
    if (referenced[i] && sideDefs[i].sector >= slot(LumpRole::Sectors).count) {
      fault(LevelFaultKind::SideDefSector, static_cast<int>(i), 0, int{sideDefs[i].sector},
            sectorCount);
    }
  }

  for (size_t i = 0; i < segs.size(); ++i) {
    const Seg& seg = segs[i];
    const int index = static_cast<int>(i);
    if (seg.start >= slot(LumpRole::Vertexes).count) {
      fault(LevelFaultKind::SegVertex, index, 0, int{seg.start}, vertexCount);
    }
    if (seg.end >= slot(LumpRole::Vertexes).count) {
      fault(LevelFaultKind::SegVertex, index, 1, int{seg.end}, vertexCount);
    }
    if (seg.lineDef >= slot(LumpRole::LineDefs).count) {
      fault(LevelFaultKind::SegLineDef, index, 0, int{seg.lineDef}, lineDefCount);
    }
    if (seg.start == seg.end) fault(LevelFaultKind::SegZeroLength, index, 0, 0, 0);
  }

  for (size_t i = 0; i < subSectors.size(); ++i) {
    const SubSector& subSector = subSectors[i];
    const int index = static_cast<int>(i);
    if (subSector.first >= slot(LumpRole::Segs).count) {
      fault(LevelFaultKind::SubSectorFirst, index, 0, int{subSector.first}, segCount);
    }
    if (uint32_t{subSector.first} + subSector.num > slot(LumpRole::Segs).count) {
      fault(LevelFaultKind::SubSectorNum, index, 0, int{subSector.num}, segCount);
    }
  }

  if (slot(LumpRole::Nodes).count < 2) fault(LevelFaultKind::NodesStructure, 0, 0, 0, nodeCount);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& node = nodes[i];
    const int index = static_cast<int>(i);
    if (node.dx == 0 && node.dy == 0) fault(LevelFaultKind::NodeDirection, index, 0, 0, 0);
    for (int k = 0; k < 2; ++k) {
      const uint32_t child = node.child[k];
      if (child & kSubSectorBit) {
        const uint32_t subSector = child & kSubSectorNumberMask;
        if (subSector >= slot(LumpRole::SSectors).count) {
          fault(LevelFaultKind::NodeSubSectorChild, index, k, static_cast<int>(subSector),
                subSectorCount);
        }
      } else if (child >= slot(LumpRole::Nodes).count) {
        fault(LevelFaultKind::NodeChild, index, k, static_cast<int>(child), nodeCount);
      }
    }
  }
  return valid;
}

}  // namespace varnek
