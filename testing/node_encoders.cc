#include "testing/node_encoders.h"

#include <zlib.h>

namespace varnek::testing {
namespace {

using tree::Child;
using tree::TreeFormat;

void putI16(Bytes& bytes, int32_t value) { putU16(bytes, static_cast<uint16_t>(value)); }

int32_t integerPart(tree::Fixed value) { return value >> 16; }

void putBoxes(Bytes& bytes, const tree::TreeNode& node) {
  for (const tree::Box& box : node.box) {
    putI16(bytes, box.top);
    putI16(bytes, box.bottom);
    putI16(bytes, box.left);
    putI16(bytes, box.right);
  }
}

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
  const bool gl = format != TreeFormat::Xnod && format != TreeFormat::Znod;
  const bool wideLineDef = format == TreeFormat::Xgl2 || format == TreeFormat::Zgl2 ||
                           format == TreeFormat::Xgl3 || format == TreeFormat::Zgl3;
  const bool fixedNodes = format == TreeFormat::Xgl3 || format == TreeFormat::Zgl3;

  Bytes body;
  putU32(body, tree.ownVertexCount);
  putU32(body, static_cast<uint32_t>(tree.vertices.size() - tree.ownVertexCount));
  for (size_t i = tree.ownVertexCount; i < tree.vertices.size(); ++i) {
    putU32(body, static_cast<uint32_t>(tree.vertices[i].x));
    putU32(body, static_cast<uint32_t>(tree.vertices[i].y));
  }
  putU32(body, static_cast<uint32_t>(tree.subsectors.size()));
  for (const tree::TreeSubsector& subsector : tree.subsectors) putU32(body, subsector.segCount);
  putU32(body, static_cast<uint32_t>(tree.segs.size()));
  for (const tree::TreeSeg& seg : tree.segs) {
    putU32(body, seg.v1);
    putU32(body, gl ? seg.partner : seg.v2);
    if (wideLineDef) {
      putU32(body, seg.lineDef);
    } else {
      putU16(body, static_cast<uint16_t>(seg.lineDef));
    }
    body.push_back(seg.side);
  }
  putU32(body, static_cast<uint32_t>(tree.nodes.size()));
  for (const tree::TreeNode& node : tree.nodes) {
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
  if (isCompressed(format)) body = zlibCompress(ByteSpan(body.data(), body.size()));
  lump.insert(lump.end(), body.begin(), body.end());
  return lump;
}

}  // namespace varnek::testing
