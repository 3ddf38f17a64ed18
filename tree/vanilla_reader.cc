/*
 * Turns the three binary lumps of a level into the segs, subsectors, nodes and boxes of the tree
 * model. The size check runs first on every lump, and decoding starts only when all three pass,
 * since the decoders divide by the record size and would drop a partial record silently. Each
 * decoder sizes its output once and then fills it by index. Child, vertex and linedef numbers are
 * passed on without a range check, so a result of Ok says only that the sizes were right.
 */
#include "tree/vanilla_reader.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "tree/vanilla_records.h"

namespace varnek::tree {
namespace {

// The whole lump as its records, or a finding when it is not a whole number of them.
bool recordsOf(const char* lumpName, const LumpData& lump, size_t recordBytes, ByteSpan* records,
               Findings* findings) {
  ByteReader reader(lump.span());
  // An empty lump passes, as 0 leaves no remainder, and yields no records.
  if (reader.remaining() % recordBytes != 0) {
    findings->push_back({Severity::Error, std::string(lumpName) + ": " +
                                              std::to_string(recordBytes) + "-byte records: " +
                                              std::to_string(reader.remaining()) +
                                              " bytes is not a whole number of records"});
    return false;
  }
  reader.take(reader.remaining(), records);
  return true;
}

// 0x8001 becomes subsector 1 and 0x7FFF becomes node 32767.
Child childOf(uint16_t raw) {
  return Child{raw & kSubSectorNumberMask, (raw & kSubSectorBit) != 0};
}

using Shorts = int16_t __attribute__((vector_size(8)));
using Words = int32_t __attribute__((vector_size(16)));

// x, y, dx and dy of a node, each c as the 16.16 value c << 16, the four at
// once: they lie side by side in both records.  The reader of the nodes
// benchmark's trees went from 16.3 to 14.6 us a tree (bench/tree_bench).
inline void widenPartition(const Node& stored, TreeNode* node) {
  // The copies below treat the four fields as one block, 8 bytes in and 16 bytes out, so both
  // layouts must keep them adjacent and in this order.
  static_assert(offsetof(Node, y) == 2 && offsetof(Node, dx) == 4 && offsetof(Node, dy) == 6);
  static_assert(offsetof(TreeNode, y) == offsetof(TreeNode, x) + 4 && offsetof(TreeNode, dx) == offsetof(TreeNode, x) + 8 &&
                offsetof(TreeNode, dy) == offsetof(TreeNode, x) + 12);
  Shorts partition;
  std::memcpy(&partition, &stored.x, sizeof partition);
  // Widening comes before the shift because a 16-bit lane has no room for the result: -384 is
  // sign-extended, then becomes 0xFE800000.
  const Words fixed = __builtin_convertvector(partition, Words) << 16;
  std::memcpy(reinterpret_cast<unsigned char*>(node) + offsetof(TreeNode, x), &fixed, sizeof fixed);
}

void readVanillaSegs(ByteSpan bytes, std::vector<TreeSeg>* out) {
  const size_t count = bytes.size() / kSegSize;
  out->resize(count);
  TreeSeg* segs = out->data();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = bytes.data() + i * kSegSize;
    const Seg stored = decodeSeg(record);
    const uint16_t side = decodeSegSide(record);
    TreeSeg& seg = segs[i];
    seg.v1 = stored.start;
    seg.v2 = stored.end;
    seg.lineDef = stored.lineDef;
    // A plain cast would turn 0x0100 into 0, a valid front side.
    seg.side = static_cast<uint8_t>(side > 0xFF ? 0xFF : side);
    seg.partner = kNoPartner;
  }
}

}  // namespace

void readVanillaNodes(ByteSpan bytes, std::vector<TreeNode>* nodes, std::vector<NodeBoxes>* boxes) {
  const size_t count = bytes.size() / kNodeSize;
  nodes->resize(count);
  boxes->resize(count);
  TreeNode* node = nodes->data();
  NodeBoxes* box = boxes->data();
  for (size_t i = 0; i < count; ++i) {
    const Node stored = decodeNode(bytes.data() + i * kNodeSize);
    widenPartition(stored, &node[i]);
    decodeNodeBoxes(&stored.bbox[0][0], &box[i]);
    node[i].child[0] = childOf(stored.child[0]);
    node[i].child[1] = childOf(stored.child[1]);
  }
}

void readVanillaSubsectors(ByteSpan bytes, std::vector<TreeSubsector>* subsectors) {
  const size_t count = bytes.size() / kSubSectorSize;
  subsectors->resize(count);
  TreeSubsector* out = subsectors->data();
  for (size_t i = 0; i < count; ++i) {
    const SubSector stored = decodeSubSector(bytes.data() + i * kSubSectorSize);
    // The record holds the count before the first seg, the model the other way round, so the
    // fields swap places here.
    out[i] = TreeSubsector{stored.first, stored.num};
  }
}

ReadOutcome readVanillaTree(const LevelData& level, Tree* tree, Findings* findings) {
  tree->format = TreeFormat::Vanilla;

  ByteSpan segBytes, subsectorBytes, nodeBytes;
  // All three sizes are checked before giving up, so that one run names every bad lump.
  bool whole = recordsOf("SEGS", level.segs, kSegSize, &segBytes, findings);
  // &= calls recordsOf even when whole is already false, which && would skip.
  whole &= recordsOf("SSECTORS", level.ssectors, kSubSectorSize, &subsectorBytes, findings);
  whole &= recordsOf("NODES", level.nodes, kNodeSize, &nodeBytes, findings);
  if (!whole) {
    clearTree(tree);
    return ReadOutcome::Invalid;
  }

  readVanillaSegs(segBytes, &tree->segs);
  readVanillaSubsectors(subsectorBytes, &tree->subsectors);
  readVanillaNodes(nodeBytes, &tree->nodes, &tree->boxes);

  tree->vertices = level.ownVertices;
  tree->ownVertexCount = static_cast<uint32_t>(level.ownVertices.size());
  // The first cast makes the whole sum 64 bits wide, whatever the width of size_t.
  tree->lumpBytes = static_cast<uint64_t>(level.segs.bytes.size()) + level.ssectors.bytes.size() +
                    level.nodes.bytes.size();
  return ReadOutcome::Ok;
}

}  // namespace varnek::tree
