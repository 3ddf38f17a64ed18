/*
 * Small helpers over the decoded tree model: a format's report name, the unpacking of a node's
 * stored child boxes, the root as a child reference, and the search of findings for an error.
 */
#include "tree/tree.h"

#include "common/bytes.h"

namespace varnek::tree {

const char* formatName(TreeFormat format) {
  switch (format) {
    case TreeFormat::Vanilla: return "vanilla";
    case TreeFormat::Xnod: return "XNOD";
    case TreeFormat::Znod: return "ZNOD";
    case TreeFormat::Xgln: return "XGLN";
    case TreeFormat::Zgln: return "ZGLN";
    case TreeFormat::Xgl2: return "XGL2";
    case TreeFormat::Zgl2: return "ZGL2";
    case TreeFormat::Xgl3: return "XGL3";
    case TreeFormat::Zgl3: return "ZGL3";
    case TreeFormat::GlV1: return "GLv1";
    case TreeFormat::GlV2: return "GLv2";
    case TreeFormat::GlV3: return "GLv3";
    case TreeFormat::GlV5: return "GLv5";
    case TreeFormat::GlV5Zdbsp: return "GLv5-zdbsp";
  }
  return "unknown";
}

void decodeNodeBoxes(const uint8_t* bytes, NodeBoxes* boxes) {
  for (int k = 0; k < 2; ++k) {
    // Child k's four 16-bit values start at byte 8 * k, so the caller must supply 16 readable
    // bytes.
    const uint8_t* box = bytes + 8 * k;
    boxes->child[k] = TreeBox{readI16(box), readI16(box + 2), readI16(box + 4), readI16(box + 6)};
  }
}

Child rootOf(const Tree& tree) {
  // Without this test, size() - 1 would wrap around on an empty vector.
  if (tree.nodes.empty()) return Child{0, true};
  return Child{static_cast<uint32_t>(tree.nodes.size() - 1), false};
}

bool hasError(const Findings& findings) {
  for (const Finding& finding : findings) {
    if (finding.severity == Severity::Error) return true;
  }
  return false;
}

}  // namespace varnek::tree
