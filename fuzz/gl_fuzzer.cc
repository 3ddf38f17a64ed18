// Arbitrary GL_VERT, GL_SEGS, GL_SSECT and GL_NODES lumps through the GL
// reader, in whichever version their signatures and sizes name.  A tree
// read Ok keeps the level's own vertices first, is written back in its
// version with the testing encoders and must read back to the same tree,
// and goes through the diff checks of tree_oracle.h.
//
// Input (fuzz_input.h): one byte that picks the node the diff check moves,
// the level head, GL_VERT, GL_SEGS and GL_SSECT as chunks, GL_NODES the
// rest.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "fuzz/tree_oracle.h"
#include "testing/gl_encoders.h"
#include "tree/gl_reader.h"

namespace {

using namespace varnek;
using tree::TreeFormat;

bool isGlFormat(TreeFormat format) {
  return format == TreeFormat::GlV1 || format == TreeFormat::GlV2 ||
         format == TreeFormat::GlV3 || format == TreeFormat::GlV5 ||
         format == TreeFormat::GlV5Zdbsp;
}

testing::GlVersion versionOf(TreeFormat format) {
  switch (format) {
    case TreeFormat::GlV1: return testing::GlVersion::V1;
    case TreeFormat::GlV2: return testing::GlVersion::V2;
    case TreeFormat::GlV3: return testing::GlVersion::V3;
    case TreeFormat::GlV5: return testing::GlVersion::V5;
    default: return testing::GlVersion::V5Zdbsp;
  }
}

void reread(const tree::Tree& tree, const tree::LevelData& level) {
  testing::GlEncoding encoding;
  encoding.version = versionOf(tree.format);
  testing::GlLumps lumps = testing::encodeGlTree(tree, encoding);
  tree::LevelData again = level;
  again.glVert.bytes = lumps.vert;
  again.glSegs.bytes = lumps.segs;
  again.glSsect.bytes = lumps.ssect;
  again.glNodes.bytes = lumps.nodes;
  tree::Tree reread;
  tree::Findings findings;
  if (tree::readGlTree(again, &reread, &findings) != tree::ReadOutcome::Ok ||
      !fuzz::sameTree(tree, reread)) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input(ByteSpan(data, size));
  uint8_t pick = input.u8();
  tree::LevelData level;
  fuzz::readLevelHead(input, &level);
  input.chunk(&level.glVert);
  input.chunk(&level.glSegs);
  input.chunk(&level.glSsect);
  input.rest(&level.glNodes);

  tree::Tree tree;
  tree::Findings findings;
  tree::ReadOutcome outcome = tree::readGlTree(level, &tree, &findings);
  fuzz::checkOutcome(outcome, findings);
  if (outcome != tree::ReadOutcome::Ok) return 0;
  const uint64_t lumpBytes = level.glVert.bytes.size() + level.glSegs.bytes.size() +
                             level.glSsect.bytes.size() + level.glNodes.bytes.size();
  if (!isGlFormat(tree.format) || tree.lumpBytes != lumpBytes ||
      tree.ownVertexCount != level.ownVertices.size() ||
      tree.vertices.size() < tree.ownVertexCount) {
    __builtin_trap();
  }
  for (uint32_t i = 0; i < tree.ownVertexCount; ++i) {
    if (tree.vertices[i].x != level.ownVertices[i].x ||
        tree.vertices[i].y != level.ownVertices[i].y) {
      __builtin_trap();
    }
  }
  reread(tree, level);
  fuzz::checkIntegrityAgrees(tree, level.lineCount, true);
  fuzz::checkDiffs(tree, pick);
  return 0;
}
