/*
 * Encodes trees as vanilla or extended node lumps, generates sample trees to encode, and reports
 * where two trees differ. The vanilla encoders write one lump each, while encodeExtended puts a
 * signature before a body from extendedBody, deflated for the Z formats. sampleTree draws its
 * values from one generator in a fixed order, so a shape with its seed fixes the tree.
 * treeDifference can then compare that tree with a decoded one.
 */
#include "testing/node_encoders.h"

#include <zlib.h>

#include <functional>

namespace varnek::testing {
namespace {

using tree::Child;
using tree::TreeFormat;

void putI16(Bytes& bytes, int32_t value) { putU16(bytes, static_cast<uint16_t>(value)); }

// The shift rounds down, not toward zero: 1.5 (98304) gives 1, but -0.5 (-32768) gives -1.
int32_t integerPart(tree::Fixed value) { return value >> 16; }

// The model keeps no bounding boxes; a box around the partition's point
// fills their bytes, which the readers skip.
void putBoxes(Bytes& bytes, const tree::TreeNode& node) {
  // Each box is top, bottom, left, right. A node at (10, 20) gets 20, 19, 9, 10 and then 21, 19,
  // 9, 11, 16 bytes in all.
  for (int side = 0; side < 2; ++side) {
    putI16(bytes, integerPart(node.y) + side);
    putI16(bytes, integerPart(node.y) - 1);
    putI16(bytes, integerPart(node.x) - 1);
    putI16(bytes, integerPart(node.x) + side);
  }
}

// The index must lie below the flag bit to be read back: subsector 5 with flag 0x8000 becomes
// 0x8005, while node 5 stays 5.
uint32_t childBits(const Child& child, uint32_t subsectorBit) {
  return child.isSubsector ? (child.index | subsectorBit) : child.index;
}

bool isCompressed(TreeFormat format) {
  return format == TreeFormat::Znod || format == TreeFormat::Zgln || format == TreeFormat::Zgl2 ||
         format == TreeFormat::Zgl3;
}

const char* signatureOf(TreeFormat format) {
  switch (format) {
    case TreeFormat::Xnod: return "XNOD";
    case TreeFormat::Znod: return "ZNOD";
    case TreeFormat::Xgln: return "XGLN";
    case TreeFormat::Zgln: return "ZGLN";
    case TreeFormat::Xgl2: return "XGL2";
    case TreeFormat::Zgl2: return "ZGL2";
    case TreeFormat::Xgl3: return "XGL3";
    case TreeFormat::Zgl3: return "ZGL3";
    default: return nullptr;
  }
}

Bytes extendedBody(const tree::Tree& tree, TreeFormat format) {
  // GL is decided by exclusion, so this relies on encodeExtended having turned away formats
  // without a signature.
  const bool gl = format != TreeFormat::Xnod && format != TreeFormat::Znod;
  const bool wideLineDef = format == TreeFormat::Xgl2 || format == TreeFormat::Zgl2 ||
                           format == TreeFormat::Xgl3 || format == TreeFormat::Zgl3;
  const bool fixedNodes = format == TreeFormat::Xgl3 || format == TreeFormat::Zgl3;

  Bytes body;
  putU32(body, tree.ownVertexCount);
  // ownVertexCount must not exceed the number of vertices, or this unsigned difference wraps.
  putU32(body, static_cast<uint32_t>(tree.vertices.size() - tree.ownVertexCount));
  for (size_t i = tree.ownVertexCount; i < tree.vertices.size(); ++i) {
    putU32(body, static_cast<uint32_t>(tree.vertices[i].x));
    putU32(body, static_cast<uint32_t>(tree.vertices[i].y));
  }
  putU32(body, static_cast<uint32_t>(tree.subsectors.size()));
  // firstSeg isn't stored, so the segs must lie in subsector order without gaps: counts 3, 2, 4
  // imply first segs 0, 3, 5.
  for (const tree::TreeSubsector& subsector : tree.subsectors) putU32(body, subsector.segCount);
  putU32(body, static_cast<uint32_t>(tree.segs.size()));
  for (const tree::TreeSeg& seg : tree.segs) {
    putU32(body, seg.v1);
    // In the GL forms this field is the partner. The seg's end is implied by the v1 of the next
    // seg in its subsector, the last seg closing back to the first.
    putU32(body, gl ? seg.partner : seg.v2);
    if (wideLineDef) {
      putU32(body, seg.lineDef);
    } else {
      // Only the low 16 bits survive here, so linedef 70000 would be written as 4464.
      putU16(body, static_cast<uint16_t>(seg.lineDef));
    }
    body.push_back(seg.side);
  }
  putU32(body, static_cast<uint32_t>(tree.nodes.size()));
  for (const tree::TreeNode& node : tree.nodes) {
    // Only the partition widens, from 8 bytes to 16. The boxes after it keep 16-bit values in both
    // layouts.
    if (fixedNodes) {
      putU32(body, static_cast<uint32_t>(node.x));
      putU32(body, static_cast<uint32_t>(node.y));
      putU32(body, static_cast<uint32_t>(node.dx));
      putU32(body, static_cast<uint32_t>(node.dy));
    } else {
      putI16(body, integerPart(node.x));
      putI16(body, integerPart(node.y));
      putI16(body, integerPart(node.dx));
      putI16(body, integerPart(node.dy));
    }
    putBoxes(body, node);
    putU32(body, childBits(node.child[0], 0x80000000u));
    putU32(body, childBits(node.child[1], 0x80000000u));
  }
  return body;
}

}  // namespace

Bytes encodeVanillaNodes(const tree::Tree& tree) {
  Bytes bytes;
  for (const tree::TreeNode& node : tree.nodes) {
    putI16(bytes, integerPart(node.x));
    putI16(bytes, integerPart(node.y));
    putI16(bytes, integerPart(node.dx));
    putI16(bytes, integerPart(node.dy));
    putBoxes(bytes, node);
    // The flag is set before the cut to 16 bits, so indices must stay below 0x8000: subsector
    // 32768 would come out the same as subsector 0.
    putU16(bytes, static_cast<uint16_t>(childBits(node.child[0], 0x8000u)));
    putU16(bytes, static_cast<uint16_t>(childBits(node.child[1], 0x8000u)));
  }
  return bytes;
}

Bytes encodeVanillaSegs(const tree::Tree& tree) {
  Bytes bytes;
  for (const tree::TreeSeg& seg : tree.segs) {
    putU16(bytes, static_cast<uint16_t>(seg.v1));
    putU16(bytes, static_cast<uint16_t>(seg.v2));
    putU16(bytes, 0);  // angle
    putU16(bytes, static_cast<uint16_t>(seg.lineDef));
    putU16(bytes, seg.side);
    putU16(bytes, 0);  // offset
  }
  return bytes;
}

Bytes encodeVanillaSubsectors(const tree::Tree& tree) {
  Bytes bytes;
  for (const tree::TreeSubsector& subsector : tree.subsectors) {
    putU16(bytes, static_cast<uint16_t>(subsector.segCount));
    putU16(bytes, static_cast<uint16_t>(subsector.firstSeg));
  }
  return bytes;
}

Bytes zlibCompress(ByteSpan bytes) {
  // compressBound gives the worst case, so the buffer can't be too small. compress2 then replaces
  // `size` with the length it used, and the buffer is trimmed to that.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

Bytes encodeExtended(const tree::Tree& tree, TreeFormat format) {
  const char* signature = signatureOf(format);
  if (signature == nullptr) return {};
  Bytes lump(signature, signature + 4);
  Bytes body = extendedBody(tree, format);
  // Only the body is deflated. The signature stays readable, so a reader can tell the format
  // before inflating anything.
  if (isCompressed(format)) body = zlibCompress(ByteSpan(body.data(), body.size()));
  lump.insert(lump.end(), body.begin(), body.end());
  return lump;
}

namespace {

// A small deterministic generator, the same on every platform.
struct Random {
  uint32_t state;
  uint32_t next() {
    // A linear congruential step that relies on unsigned wrap at 2^32. The low bits of such a
    // generator repeat quickly, so next drops eight of them and returns values below 2^24.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  // A zero bound gives 0 without advancing the state, which avoids a division by zero.
  uint32_t below(uint32_t bound) { return bound == 0 ? 0 : next() % bound; }
  int16_t coordinate() { return static_cast<int16_t>(static_cast<int32_t>(below(8192)) - 4096); }
};

}  // namespace

tree::Tree sampleTree(const SampleTreeShape& shape) {
  Random random{shape.seed * 2654435761u + 7};
  tree::Tree tree;
  // The shape needs at least one vertex in total. With none, below(0) would give every seg vertex
  // 0, which doesn't exist.
  const uint32_t vertexCount = shape.ownVertices + shape.newVertices;
  tree.ownVertexCount = shape.ownVertices;
  tree.vertices.resize(vertexCount);
  for (uint32_t i = 0; i < vertexCount; ++i) {
    tree::TreeVertex& vertex = tree.vertices[i];
    vertex.x = tree::fixedFromInt(random.coordinate());
    vertex.y = tree::fixedFromInt(random.coordinate());
    if (i >= shape.ownVertices) {  // split vertices are often fractional
      // The offsets are fractions below one unit, added to x and taken from y. Integer parts
      // therefore stay within -4097 to 4095 and fit 16 bits.
      vertex.x += static_cast<tree::Fixed>(random.below(0x10000));
      vertex.y -= static_cast<tree::Fixed>(random.below(0x10000));
    }
  }

  const uint32_t subsectorCount = shape.subsectors == 0 ? 1 : shape.subsectors;
  tree.subsectors.resize(subsectorCount);
  uint32_t segCount = 0;
  for (uint32_t i = 0; i < subsectorCount; ++i) {
    // segCount is the running total before this subsector, so the runs are contiguous: counts 2,
    // 4, 1 start at 0, 2, 6.
    tree.subsectors[i] = tree::TreeSubsector{segCount, 1 + random.below(4)};
    segCount += tree.subsectors[i].segCount;
  }
  tree.segs.resize(segCount);
  for (tree::TreeSeg& seg : tree.segs) {
    seg.v1 = random.below(vertexCount);
    seg.side = static_cast<uint8_t>(random.below(2));
    seg.lineDef = random.below(1000);
    if (shape.gl) {
      if (random.below(3) == 0) seg.lineDef = tree::kNoLineDef;
      // Partners are in range but not mutual: a seg may name one that doesn't name it back, or
      // even itself. These extra draws happen only for GL shapes, so the same seed gives other
      // values with `gl` on.
      seg.partner = random.below(4) == 0 ? tree::kNoPartner : random.below(segCount);
    }
  }
  // This needs a second pass, because v2 copies the v1 of a later seg. Starts 5, 9, 2 get ends 9,
  // 2, 5, and a lone seg ends where it starts.
  for (const tree::TreeSubsector& subsector : tree.subsectors) {
    for (uint32_t k = 0; k < subsector.segCount; ++k) {
      const uint32_t next = k + 1 == subsector.segCount ? 0 : k + 1;
      tree.segs[subsector.firstSeg + k].v2 = tree.segs[subsector.firstSeg + next].v1;
    }
  }

  // Nodes over runs of subsectors, children before parents, so the root comes last.
  tree.nodes.reserve(subsectorCount - 1);
  // build covers subsectors lo up to but not including hi, which must not be empty. It halves the
  // run until one subsector is left: 5 split into 2 and 3, giving 4 nodes in all. It is a
  // std::function so that the lambda can call itself by name.
  std::function<tree::Child(uint32_t, uint32_t)> build = [&](uint32_t lo, uint32_t hi) {
    if (hi - lo == 1) return tree::Child{lo, true};
    const uint32_t mid = lo + (hi - lo) / 2;
    // The two calls are separate statements to fix their order. As arguments of one call, they
    // could run in either order and change both the random values and the node numbering.
    const tree::Child right = build(lo, mid);
    const tree::Child left = build(mid, hi);
    tree::TreeNode node;
    node.x = tree::fixedFromInt(random.coordinate());
    node.y = tree::fixedFromInt(random.coordinate());
    node.dx = tree::fixedFromInt(random.coordinate());
    node.dy = tree::fixedFromInt(random.coordinate());
    if (shape.fractionalPartitions) {
      // Only x and dy get fractions, while y and dx stay whole.
      node.x += static_cast<tree::Fixed>(random.below(0x10000));
      node.dy -= static_cast<tree::Fixed>(random.below(0x10000));
    }
    node.child[0] = right;
    node.child[1] = left;
    tree.nodes.push_back(node);
    // The index is taken after the push, when both subtrees are already stored, so a child's index
    // is lower than its parent's.
    return tree::Child{static_cast<uint32_t>(tree.nodes.size() - 1), false};
  };
  // The result can be dropped, because the root is the last node. With one subsector there are no
  // nodes at all.
  build(0, subsectorCount);
  return tree;
}

namespace {

// The 64-bit parameters hold both the unsigned indices and the signed coordinates, so large
// indices print as positive and negative coordinates keep their sign.
std::string differs(const std::string& field, int64_t a, int64_t b) {
  return field + ": " + std::to_string(a) + " != " + std::to_string(b);
}

}  // namespace

// Stops at the first mismatch, checking the scalar fields before the arrays. format and lumpBytes
// count too, although sampleTree sets neither, so they must match before any geometry is compared.
std::string treeDifference(const tree::Tree& a, const tree::Tree& b) {
  if (a.format != b.format) {
    return std::string("format: ") + tree::formatName(a.format) + " != " +
           tree::formatName(b.format);
  }
  if (a.ownVertexCount != b.ownVertexCount) {
    return differs("ownVertexCount", a.ownVertexCount, b.ownVertexCount);
  }
  if (a.lumpBytes != b.lumpBytes) {
    return differs("lumpBytes", static_cast<int64_t>(a.lumpBytes),
                   static_cast<int64_t>(b.lumpBytes));
  }
  // Each array's sizes are compared before its elements, which keeps the index loops within both
  // trees.
  if (a.vertices.size() != b.vertices.size()) {
    return differs("vertices.size()", a.vertices.size(), b.vertices.size());
  }
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    const std::string at = "vertices[" + std::to_string(i) + "]";
    const tree::TreeVertex& v = a.vertices[i];
    const tree::TreeVertex& w = b.vertices[i];
    if (v.x != w.x) return differs(at + ".x", v.x, w.x);
    if (v.y != w.y) return differs(at + ".y", v.y, w.y);
  }
  if (a.subsectors.size() != b.subsectors.size()) {
    return differs("subsectors.size()", a.subsectors.size(), b.subsectors.size());
  }
  for (size_t i = 0; i < a.subsectors.size(); ++i) {
    const std::string at = "subsectors[" + std::to_string(i) + "]";
    const tree::TreeSubsector& s = a.subsectors[i];
    const tree::TreeSubsector& t = b.subsectors[i];
    if (s.firstSeg != t.firstSeg) return differs(at + ".firstSeg", s.firstSeg, t.firstSeg);
    if (s.segCount != t.segCount) return differs(at + ".segCount", s.segCount, t.segCount);
  }
  if (a.segs.size() != b.segs.size()) return differs("segs.size()", a.segs.size(), b.segs.size());
  for (size_t i = 0; i < a.segs.size(); ++i) {
    const std::string at = "segs[" + std::to_string(i) + "]";
    const tree::TreeSeg& s = a.segs[i];
    const tree::TreeSeg& t = b.segs[i];
    if (s.v1 != t.v1) return differs(at + ".v1", s.v1, t.v1);
    if (s.v2 != t.v2) return differs(at + ".v2", s.v2, t.v2);
    if (s.lineDef != t.lineDef) return differs(at + ".lineDef", s.lineDef, t.lineDef);
    if (s.side != t.side) return differs(at + ".side", s.side, t.side);
    if (s.partner != t.partner) return differs(at + ".partner", s.partner, t.partner);
  }
  if (a.nodes.size() != b.nodes.size()) {
    return differs("nodes.size()", a.nodes.size(), b.nodes.size());
  }
  for (size_t i = 0; i < a.nodes.size(); ++i) {
    const std::string at = "nodes[" + std::to_string(i) + "]";
    const tree::TreeNode& n = a.nodes[i];
    const tree::TreeNode& m = b.nodes[i];
    if (n.x != m.x) return differs(at + ".x", n.x, m.x);
    if (n.y != m.y) return differs(at + ".y", n.y, m.y);
    if (n.dx != m.dx) return differs(at + ".dx", n.dx, m.dx);
    if (n.dy != m.dy) return differs(at + ".dy", n.dy, m.dy);
    // The index is compared before the kind, so node 3 against subsector 3 is reported as a
    // difference in isSubsector.
    for (int side = 0; side < 2; ++side) {
      const std::string child = at + ".child[" + std::to_string(side) + "]";
      if (n.child[side].index != m.child[side].index) {
        return differs(child + ".index", n.child[side].index, m.child[side].index);
      }
      if (n.child[side].isSubsector != m.child[side].isSubsector) {
        return differs(child + ".isSubsector", n.child[side].isSubsector,
                       m.child[side].isSubsector);
      }
    }
  }
  return "";
}

}  // namespace varnek::testing
