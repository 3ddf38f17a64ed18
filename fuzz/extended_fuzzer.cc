// Arbitrary X/Z node lumps (XNOD ZNOD XGLN ZGLN XGL2 ZGL2 XGL3 ZGL3) through
// the extended reader.  A tree read Ok is written back with the testing
// encoder, once in its own format and once in its other form (XNOD as ZNOD,
// ZGLN as XGLN, ...), and must read back to the same tree both times; then
// the diff checks of tree_oracle.h.
//
// Input (fuzz_input.h): one byte that picks the node the diff check moves,
// one that picks the lump's name (NODES, SSECTORS, ZNODES), the level head,
// then the lump itself, signature first.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "fuzz/tree_oracle.h"
#include "testing/node_encoders.h"
#include "tree/extended_reader.h"
#include "wad/names.h"

namespace {

using namespace varnek;
using tree::TreeFormat;

// The form with the other letter: X <-> Z.
TreeFormat otherForm(TreeFormat format) {
  switch (format) {
    case TreeFormat::Xnod: return TreeFormat::Znod;
    case TreeFormat::Znod: return TreeFormat::Xnod;
    case TreeFormat::Xgln: return TreeFormat::Zgln;
    case TreeFormat::Zgln: return TreeFormat::Xgln;
    case TreeFormat::Xgl2: return TreeFormat::Zgl2;
    case TreeFormat::Zgl2: return TreeFormat::Xgl2;
    case TreeFormat::Xgl3: return TreeFormat::Zgl3;
    case TreeFormat::Zgl3: return TreeFormat::Xgl3;
    default: __builtin_trap();
  }
}

void reread(const char* name, const tree::Tree& tree, TreeFormat format,
            const tree::LevelData& level) {
  std::vector<uint8_t> lump = testing::encodeExtended(tree, format);
  tree::Tree again;
  tree::Findings findings;
  if (tree::readExtendedTree(name, ByteSpan(lump.data(), lump.size()), level, &again,
                             &findings) != tree::ReadOutcome::Ok) {
    __builtin_trap();
  }
  tree::Tree expected = tree;
  expected.format = format;
  if (!fuzz::sameTree(expected, again)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {levelLumpName(LevelLump::Nodes), levelLumpName(LevelLump::SSectors),
                                       kZNodesName};
  fuzz::InputReader input(ByteSpan(data, size));
  uint8_t pick = input.u8();
  const char* name = kNames[input.u8() % 3];
  tree::LevelData level;
  fuzz::readLevelHead(input, &level);
  ByteSpan lump = input.restSpan();

  std::optional<TreeFormat> format = tree::extendedFormatOf(lump);
  tree::Tree tree;
  tree::Findings findings;
  tree::ReadOutcome outcome = tree::readExtendedTree(name, lump, level, &tree, &findings);
  fuzz::checkOutcome(outcome, findings);
  if (outcome == tree::ReadOutcome::Unsupported) __builtin_trap();
  if (outcome != tree::ReadOutcome::Ok) return 0;
  if (!format || tree.format != *format || tree.lumpBytes != lump.size() ||
      tree.ownVertexCount > level.ownVertices.size() ||
      tree.vertices.size() < tree.ownVertexCount) {
    __builtin_trap();
  }
  for (uint32_t i = 0; i < tree.ownVertexCount; ++i) {
    if (tree.vertices[i].x != level.ownVertices[i].x ||
        tree.vertices[i].y != level.ownVertices[i].y) {
      __builtin_trap();
    }
  }
  reread(name, tree, tree.format, level);
  reread(name, tree, otherForm(tree.format), level);
  const bool glTree = tree.format != TreeFormat::Xnod && tree.format != TreeFormat::Znod;
  fuzz::checkIntegrityAgrees(tree, level.lineCount, glTree);
  fuzz::checkDiffs(tree, pick);
  return 0;
}
