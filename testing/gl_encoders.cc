/*
 * Encodes a Tree as the bytes of the GL node lumps, in several format versions, for tests.
 * encodeGlTree runs one encoder per lump with a single Filler shared by segs and nodes. The result
 * goes either into a LevelData through glLevel or into a WAD through addGlLumps. Widths,
 * signatures and the flag marking added vertices depend on the version, while values too wide for
 * a field are cut to it.
 */
#include "testing/gl_encoders.h"

#include <algorithm>
#include <string>

namespace varnek::testing {

namespace {

using tree::Tree;
using tree::TreeNode;
using tree::TreeSeg;

// Takes exactly four characters and no terminator, so the string must have at least four.
void putSignature(Bytes& bytes, const char* signature) {
  // One byte at a time: g++ 12 misreads a range insert into a small vector
  // as an overflow.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(signature[i]));
}

// The shift rounds down, not towards zero: -383.5 gives -384.
int16_t integerPart(tree::Fixed value) { return static_cast<int16_t>(value >> 16); }

// The level's own vertices keep their index. Added ones count from 0 again and carry the flag:
// with 100 own vertices and flag 0x8000, index 103 is stored as 0x8003.
uint32_t storedVertex(const Tree& tree, uint32_t index, uint32_t flag) {
  if (index < tree.ownVertexCount) return index;
  return flag | (index - tree.ownVertexCount);
}

// zdbsp's leftover bytes: zeros for seed 0, else a linear congruential
// sequence, the same for the same seed.
class Filler {
 public:
  explicit Filler(uint32_t seed) : state_(seed), zeros_(seed == 0) {}
  uint8_t next() {
    if (zeros_) return 0;
    state_ = state_ * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a sequence repeat after short periods.
    // Seed 1 gives 60 as its first byte.
    return static_cast<uint8_t>(state_ >> 24);
  }

 private:
  uint32_t state_;
  bool zeros_;
};

Bytes encodeVertices(const Tree& tree, GlVersion version, const char* v3Signature) {
  Bytes out;
  switch (version) {
    case GlVersion::V1: break;
    case GlVersion::V2: putSignature(out, "gNd2"); break;
    case GlVersion::V3: putSignature(out, v3Signature); break;
    case GlVersion::V5:
    case GlVersion::V5Zdbsp: putSignature(out, "gNd5"); break;
  }
  // The level's own vertices are left out, as they belong to its ordinary vertex data. An added
  // vertex takes 4 bytes in V1, which drops the fraction, and 8 in the others.
  for (size_t i = tree.ownVertexCount; i < tree.vertices.size(); ++i) {
    const tree::TreeVertex& vertex = tree.vertices[i];
    if (version == GlVersion::V1) {
      putU16(out, static_cast<uint16_t>(integerPart(vertex.x)));
      putU16(out, static_cast<uint16_t>(integerPart(vertex.y)));
    } else {
      putU32(out, static_cast<uint32_t>(vertex.x));
      putU32(out, static_cast<uint32_t>(vertex.y));
    }
  }
  return out;
}

Bytes encodeSegs(const Tree& tree, GlVersion version, Filler& filler) {
  Bytes out;
  // V3 alone signs this lump and the subsectors; V2 and V5 are told by the signature in the
  // vertices.
  if (version == GlVersion::V3) putSignature(out, "gNd3");
  for (const TreeSeg& seg : tree.segs) {
    switch (version) {
      case GlVersion::V1:
      case GlVersion::V2:
        putU16(out, static_cast<uint16_t>(storedVertex(tree, seg.v1, 0x8000u)));
        putU16(out, static_cast<uint16_t>(storedVertex(tree, seg.v2, 0x8000u)));
        putU16(out, static_cast<uint16_t>(seg.lineDef));  // kNoLineDef cuts to 0xFFFF
        putU16(out, seg.side);
        // A seg takes 10 bytes here, 16 in V3 and V5, and 20 in V5Zdbsp.
        putU16(out, static_cast<uint16_t>(seg.partner));
        break;
      case GlVersion::V3:
      case GlVersion::V5: {
        // The flag bit is the one difference between the V3 and V5 seg records.
        const uint32_t flag = version == GlVersion::V3 ? 0x40000000u : 0x80000000u;
        putU32(out, storedVertex(tree, seg.v1, flag));
        putU32(out, storedVertex(tree, seg.v2, flag));
        putU16(out, static_cast<uint16_t>(seg.lineDef));
        putU16(out, seg.side);
        putU32(out, seg.partner);
        break;
      }
      case GlVersion::V5Zdbsp:
        putU32(out, storedVertex(tree, seg.v1, 0x80000000u));
        putU32(out, storedVertex(tree, seg.v2, 0x80000000u));
        putU32(out, seg.lineDef);
        putU16(out, seg.side);
        // Two bytes of padding after the 16-bit side bring partner to offset 16, a multiple of
        // four. Their content is filler, so a reader must not depend on it.
        out.push_back(filler.next());
        out.push_back(filler.next());
        putU32(out, seg.partner);
        break;
    }
  }
  return out;
}

Bytes encodeSubsectors(const Tree& tree, GlVersion version) {
  Bytes out;
  // Narrow records take 4 bytes and wide ones 8, with the count before the first seg in both.
  const bool narrow = version == GlVersion::V1 || version == GlVersion::V2;
  if (version == GlVersion::V3) putSignature(out, "gNd3");
  for (const tree::TreeSubsector& subsector : tree.subsectors) {
    if (narrow) {
      putU16(out, static_cast<uint16_t>(subsector.segCount));
      putU16(out, static_cast<uint16_t>(subsector.firstSeg));
    } else {
      putU32(out, subsector.segCount);
      putU32(out, subsector.firstSeg);
    }
  }
  return out;
}

Bytes encodeNodes(const Tree& tree, GlVersion version, Filler& filler) {
  Bytes out;
  const bool wide = version == GlVersion::V5 || version == GlVersion::V5Zdbsp;
  for (const TreeNode& node : tree.nodes) {
    for (tree::Fixed value : {node.x, node.y, node.dx, node.dy}) {
      // Partitions lose their fractions in all versions, so a tree with a point at -383.5 does not
      // come back unchanged.
      putU16(out, static_cast<uint16_t>(integerPart(value)));
    }
    // The bounding boxes, which the model does not keep and readers skip:
    // a box around the partition's point.
    for (int side = 0; side < 2; ++side) {
      // The int16_t values are promoted to int, so adding side cannot overflow before the cast.
      for (int32_t value : {integerPart(node.y) + side, integerPart(node.y) - 1, integerPart(node.x) - 1,
                            integerPart(node.x) + side}) {
        putU16(out, static_cast<uint16_t>(value));
      }
    }
    for (const tree::Child& child : node.child) {
      if (wide) {
        // The top bit marks a subsector: subsector 7 is stored as 0x80000007 here and as 0x8007 in
        // the 16-bit form.
        putU32(out, (child.isSubsector ? 0x80000000u : 0u) | child.index);
      } else {
        putU16(out, static_cast<uint16_t>((child.isSubsector ? 0x8000u : 0u) | child.index));
      }
    }
  }
  if (version == GlVersion::V5Zdbsp) {
    // Eight filler bytes per node follow after the last record, not inside each one: three nodes
    // take 3 * 32 bytes and then 24 more.
    for (size_t i = 0; i < 8 * tree.nodes.size(); ++i) out.push_back(filler.next());
  }
  return out;
}

tree::LumpData present(const Bytes& bytes) { return tree::LumpData{true, bytes}; }

}  // namespace

GlLumps encodeGlTree(const Tree& tree, const GlEncoding& encoding) {
  // The sequence runs on from the segs into the nodes, so swapping those two calls would change
  // the bytes for the same seed.
  Filler filler(encoding.fillSeed);
  GlLumps lumps;
  lumps.vert = encodeVertices(tree, encoding.version, encoding.v3VertSignature);
  lumps.segs = encodeSegs(tree, encoding.version, filler);
  lumps.ssect = encodeSubsectors(tree, encoding.version);
  lumps.nodes = encodeNodes(tree, encoding.version, filler);
  return lumps;
}

tree::LevelData glLevel(const Tree& tree, const GlLumps& lumps, uint32_t lineCount) {
  tree::LevelData level;
  level.name = "MAP01";
  // Keeps the range inside the vector when ownVertexCount is larger than the number of vertices.
  const size_t own = std::min<size_t>(tree.ownVertexCount, tree.vertices.size());
  level.ownVertices.assign(tree.vertices.begin(), tree.vertices.begin() + own);
  level.lineCount = lineCount;
  // The marker has no bytes, yet it has to count as present.
  level.glMarker = present({});
  level.glVert = present(lumps.vert);
  level.glSegs = present(lumps.segs);
  level.glSsect = present(lumps.ssect);
  level.glNodes = present(lumps.nodes);
  return level;
}

// The marker's name is built from the level's, as in GL_MAP01, and the data lumps follow it in the
// customary order. GL_PVS is added without data.
void addGlLumps(WadBuilder& wad, const char* levelName, const GlLumps& lumps) {
  wad.lump(std::string("GL_") + levelName)
      .lump("GL_VERT", lumps.vert)
      .lump("GL_SEGS", lumps.segs)
      .lump("GL_SSECT", lumps.ssect)
      .lump("GL_NODES", lumps.nodes)
      .lump("GL_PVS");
}

}  // namespace varnek::testing
