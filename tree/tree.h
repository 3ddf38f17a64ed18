// The one tree model that every node format decodes into.
//
// Coordinates are held exactly: every one is a 16.16 fixed-point value kept
// as its raw 32-bit integer (an integer coordinate c is c << 16), so that
// formats with integer and with fractional coordinates meet in one type and
// no value is ever rounded through floating point.  A node's bounding
// boxes are kept beside the nodes, not in them: a tree's shape and its
// partitions are what the walks compare, count and draw, and a node half
// the size is walked the faster; only the soundness check reads the boxes.
#ifndef VARNEK_TREE_TREE_H
#define VARNEK_TREE_TREE_H

#include <cstdint>
#include <string>
#include <vector>

namespace varnek::tree {

/// A 16.16 fixed-point value, raw: the exact value is raw / 65536.
using Fixed = int32_t;

inline constexpr Fixed fixedFromInt(int32_t value) {
  return static_cast<Fixed>(static_cast<uint32_t>(value) << 16);
}

/// The node formats that the readers know, by the lumps they come from.
enum class TreeFormat : uint8_t {
  Vanilla,    // SEGS, SSECTORS, NODES of 12, 4 and 28 bytes
  Xnod,       // NODES "XNOD"
  Znod,       // NODES "ZNOD": XNOD compressed
  Xgln,       // SSECTORS or ZNODES "XGLN"
  Zgln,
  Xgl2,       // 32-bit seg linedefs
  Zgl2,
  Xgl3,       // as XGL2, partitions in 16.16
  Zgl3,
  GlV1,       // glBSP GL_ lumps, GL_VERT without signature
  GlV2,       // GL_VERT "gNd2"
  GlV3,       // GL_SEGS and GL_SSECT "gNd3"
  GlV5,       // GL_VERT "gNd5"
  GlV5Zdbsp,  // zdbsp's own V5: 20-byte segs, 40 bytes per node
};

/// The short name of a format as the reports show it: "vanilla", "XNOD",
/// "ZNOD", ..., "GLv1", "GLv2", "GLv3", "GLv5", "GLv5-zdbsp".
const char* formatName(TreeFormat format);

/// A child of a node: another node or a subsector, by 32-bit index.
struct Child {
  uint32_t index = 0;
  bool isSubsector = false;
};

inline bool operator==(const Child& a, const Child& b) {
  return a.index == b.index && a.isSubsector == b.isSubsector;
}

struct TreeNode {
  Fixed x = 0;   // a point on the partition line
  Fixed y = 0;
  Fixed dx = 0;  // the line's direction, as stored (any length, either way)
  Fixed dy = 0;
  Child child[2];  // child[0] on the right of the direction, child[1] on the left
};

/// No linedef: the seg is a miniseg (GL trees only).
inline constexpr uint32_t kNoLineDef = 0xFFFFFFFFu;
/// No partner seg.
inline constexpr uint32_t kNoPartner = 0xFFFFFFFFu;

/// The bounding box a node stores for one child, in whole map units, as
/// every format stores it: top (max y), bottom (min y), left (min x),
/// right (max x).
struct TreeBox {
  int16_t top = 0, bottom = 0, left = 0, right = 0;
};

struct NodeBoxes {
  TreeBox child[2];  // of child[0] and child[1]
};

/// Decodes the two boxes that every node record stores as 8 i16 values.
void decodeNodeBoxes(const uint8_t* bytes, NodeBoxes* boxes);

struct TreeSeg {
  uint32_t v1 = 0;  // start vertex, in the tree's one vertex index space
  uint32_t v2 = 0;  // end vertex; formats that store none take the next seg's start
  uint32_t lineDef = kNoLineDef;
  uint8_t side = 0;  // 0 front, 1 back
  uint32_t partner = kNoPartner;  // the seg on the other side of the edge
};

/// The segs firstSeg .. firstSeg + segCount - 1.
struct TreeSubsector {
  uint32_t firstSeg = 0;
  uint32_t segCount = 0;
};

struct TreeVertex {
  Fixed x = 0;
  Fixed y = 0;
};

/// One decoded tree.  Vertices 0 .. ownVertexCount - 1 are the level's own
/// (VERTEXES or the vertex blocks of TEXTMAP, as far as the tree's segs
/// need them); the vertices the node format adds follow.
struct Tree {
  TreeFormat format = TreeFormat::Vanilla;
  std::vector<TreeNode> nodes;  // the root is the last node
  std::vector<NodeBoxes> boxes;  // one per node, in the same order
  std::vector<TreeSubsector> subsectors;
  std::vector<TreeSeg> segs;
  std::vector<TreeVertex> vertices;
  uint32_t ownVertexCount = 0;
  uint64_t lumpBytes = 0;  // bytes of the lumps that hold the tree, as stored
};

/// The root of a tree as a child reference: the last node, or subsector 0
/// when there are no nodes.
Child rootOf(const Tree& tree);

/// How a reader ended.  Invalid means the findings hold at least one error;
/// Unsupported, that the bytes are a format recognised but not read here,
/// with one finding naming it.
enum class ReadOutcome : uint8_t { Ok, Unsupported, Invalid };

/// What a reader or a check found.  An error makes the tree unusable; a
/// warning is worth telling but leaves it usable.
enum class Severity : uint8_t { Warning, Error };

struct Finding {
  Severity severity = Severity::Error;
  std::string message;  // names the lump, the record and the value
};

using Findings = std::vector<Finding>;

/// True when `findings` holds an error.
bool hasError(const Findings& findings);

}  // namespace varnek::tree

#endif
