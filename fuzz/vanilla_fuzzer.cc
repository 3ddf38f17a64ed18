// Arbitrary SEGS, SSECTORS and NODES lumps through the vanilla reader.  A
// tree read Ok is written back with the testing encoders and must read back
// to the same tree, and goes through the diff checks of tree_oracle.h.
//
// Input (fuzz_input.h): one byte that picks the node the diff check moves,
// the level head, SEGS and SSECTORS as chunks, NODES the rest.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "fuzz/tree_oracle.h"
#include "testing/node_encoders.h"
#include "tree/vanilla_reader.h"

namespace {

using namespace varnek;

void check(const tree::LevelData& level, uint8_t pick) {
  tree::Tree tree;
  tree::Findings findings;
  tree::ReadOutcome outcome = tree::readVanillaTree(level, &tree, &findings);
  fuzz::checkOutcome(outcome, findings);
  if (outcome == tree::ReadOutcome::Unsupported) __builtin_trap();
  if (outcome != tree::ReadOutcome::Ok) return;
  if (tree.format != tree::TreeFormat::Vanilla || tree.segs.size() != level.segs.bytes.size() / 12 ||
      tree.subsectors.size() != level.ssectors.bytes.size() / 4 ||
      tree.nodes.size() != level.nodes.bytes.size() / 28 ||
      tree.vertices.size() != level.ownVertices.size() ||
      tree.ownVertexCount != level.ownVertices.size()) {
    __builtin_trap();
  }

  tree::LevelData again = level;
  again.segs.bytes = testing::encodeVanillaSegs(tree);
  again.ssectors.bytes = testing::encodeVanillaSubsectors(tree);
  again.nodes.bytes = testing::encodeVanillaNodes(tree);
  tree::Tree reread;
  tree::Findings rereadFindings;
  if (tree::readVanillaTree(again, &reread, &rereadFindings) != tree::ReadOutcome::Ok ||
      !fuzz::sameTree(tree, reread)) {
    __builtin_trap();
  }
  fuzz::checkIntegrityAgrees(tree, level.lineCount, false);
  fuzz::checkDiffs(tree, pick);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input(ByteSpan(data, size));
  uint8_t pick = input.u8();
  tree::LevelData level;
  fuzz::readLevelHead(input, &level);
  input.chunk(&level.segs);
  input.chunk(&level.ssectors);
  input.rest(&level.nodes);
  check(level, pick);
  return 0;
}
