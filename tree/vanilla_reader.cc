#include "tree/vanilla_reader.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "tree/vanilla_layout.h"

namespace varnek::tree {
namespace {

// The whole lump as its records, or a finding when it is not a whole number of them.
bool recordsOf(const char* lumpName, const LumpData& lump, size_t recordBytes, ByteSpan* records,
               size_t* count, Findings* findings) {
  ByteReader reader(lump.span());
  if (reader.remaining() % recordBytes != 0) {
    findings->push_back({Severity::Error, std::string(lumpName) + ": " +
                                              std::to_string(recordBytes) + "-byte records: " +
                                              std::to_string(reader.remaining()) +
                                              " bytes is not a whole number of records"});
    return false;
  }
  *count = reader.remaining() / recordBytes;
  reader.take(reader.remaining(), records);
  return true;
}

Child childOf(uint16_t raw) {
  return Child{raw & kSubSectorNumberMask, (raw & kSubSectorBit) != 0};
}

using Shorts = int16_t __attribute__((vector_size(8)));
using Words = int32_t __attribute__((vector_size(16)));

// x, y, dx and dy of a record at `p`, each c as the 16.16 value c << 16,
// the four at once: on a little-endian machine the record's first 8 bytes
// are the four int16s as they lie in memory.  The reader of the nodes
// benchmark's trees went from 16.3 to 14.6 us a tree (bench/tree_bench).
inline void decodePartition(const uint8_t* p, TreeNode* node) {
  static_assert(offsetof(TreeNode, y) == offsetof(TreeNode, x) + 4 && offsetof(TreeNode, dx) == offsetof(TreeNode, x) + 8 &&
                offsetof(TreeNode, dy) == offsetof(TreeNode, x) + 12);
  if constexpr (std::endian::native == std::endian::little) {
    Shorts stored;
    std::memcpy(&stored, p, sizeof stored);
    const Words fixed = __builtin_convertvector(stored, Words) << 16;
    std::memcpy(reinterpret_cast<unsigned char*>(node) + offsetof(TreeNode, x), &fixed, sizeof fixed);
  } else {
    node->x = fixedFromInt(readI16(p));
    node->y = fixedFromInt(readI16(p + 2));
    node->dx = fixedFromInt(readI16(p + 4));
    node->dy = fixedFromInt(readI16(p + 6));
  }
}

}  // namespace

ReadOutcome readVanillaTree(const LevelData& level, Tree* tree, Findings* findings) {
  tree->format = TreeFormat::Vanilla;

  ByteSpan segBytes, subsectorBytes, nodeBytes;
  size_t segCount = 0, subsectorCount = 0, nodeCount = 0;
  // All three sizes are checked before giving up, so that one run names every bad lump.
  bool whole = recordsOf("SEGS", level.segs, kSegSize, &segBytes, &segCount, findings);
  whole &= recordsOf("SSECTORS", level.ssectors, kSubSectorSize, &subsectorBytes,
                     &subsectorCount, findings);
  whole &= recordsOf("NODES", level.nodes, kNodeSize, &nodeBytes, &nodeCount, findings);
  if (!whole) {
    clearTree(tree);
    return ReadOutcome::Invalid;
  }

  tree->segs.resize(segCount);
  for (size_t i = 0; i < segCount; ++i) {
    const uint8_t* p = segBytes.data() + i * kSegSize;
    TreeSeg& seg = tree->segs[i];
    seg.v1 = readU16(p);
    seg.v2 = readU16(p + kSegEndAt);
    // p + 4 is the angle and p + 10 the offset along the line: neither shapes the tree.
    seg.lineDef = readU16(p + kSegLineDefAt);
    const uint16_t side = readU16(p + kSegSideAt);
    seg.side = static_cast<uint8_t>(side > 0xFF ? 0xFF : side);
    seg.partner = kNoPartner;
  }

  tree->subsectors.resize(subsectorCount);
  for (size_t i = 0; i < subsectorCount; ++i) {
    const uint8_t* p = subsectorBytes.data() + i * kSubSectorSize;
    tree->subsectors[i] = TreeSubsector{readU16(p + kSubSectorFirstAt), readU16(p)};
  }

  tree->nodes.resize(nodeCount);
  tree->boxes.resize(nodeCount);
  for (size_t i = 0; i < nodeCount; ++i) {
    const uint8_t* p = nodeBytes.data() + i * kNodeSize;
    TreeNode& node = tree->nodes[i];
    decodePartition(p, &node);
    decodeNodeBoxes(p + kNodeBoxesAt, &tree->boxes[i]);
    node.child[0] = childOf(readU16(p + kNodeChildAt));
    node.child[1] = childOf(readU16(p + kNodeChildAt + 2));
  }

  tree->vertices = level.ownVertices;
  tree->ownVertexCount = static_cast<uint32_t>(level.ownVertices.size());
  tree->lumpBytes = static_cast<uint64_t>(level.segs.bytes.size()) + level.ssectors.bytes.size() +
                    level.nodes.bytes.size();
  return ReadOutcome::Ok;
}

}  // namespace varnek::tree
