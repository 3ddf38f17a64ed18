// The compressed node lumps (ZNOD ZGLN ZGL2 ZGL3), with the fuzzer's bytes
// as the inflated body: they are compressed here, so that the fuzzer
// explores the body behind the stream, and may then be damaged (one byte
// changed, or the stream cut); or the bytes are taken as the stream itself.
//
// An intact stream must read exactly as the X form of the same body does
// (same outcome, same tree), and inflate to the body under a limit of its
// size but not under one byte less.  Damaged and raw streams must be
// refused or read without a fault.
//
// Input (fuzz_input.h): a pick byte for the diff check, a mode byte (bit 0:
// compress the body; bit 1: damage it), a u32 position and a byte to XOR
// there (0: cut the stream at the position instead), a byte choosing the
// signature, the level head, then the body or stream.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/tree_oracle.h"
#include "testing/node_encoders.h"
#include "tree/extended_reader.h"
#include "tree/inflate.h"
#include "wad/names.h"

namespace {

using namespace varnek;

struct Form {
  const char* compressed;
  const char* plain;
  const char* lumpName;
};

constexpr Form kForms[] = {
    {"ZNOD", "XNOD", levelLumpName(LevelLump::Nodes)},
    {"ZGLN", "XGLN", levelLumpName(LevelLump::SSectors)},
    {"ZGL2", "XGL2", kZNodesName},
    {"ZGL3", "XGL3", kZNodesName},
};

std::vector<uint8_t> signed4(const char* signature, ByteSpan rest) {
  std::vector<uint8_t> lump(signature, signature + 4);
  lump.insert(lump.end(), rest.begin(), rest.end());
  return lump;
}

tree::ReadOutcome read(const Form& form, const std::vector<uint8_t>& lump,
                       const tree::LevelData& level, tree::Tree* tree) {
  tree::Findings findings;
  tree::ReadOutcome outcome = tree::readExtendedTree(
      form.lumpName, ByteSpan(lump.data(), lump.size()), level, tree, &findings);
  fuzz::checkOutcome(outcome, findings);
  if (outcome == tree::ReadOutcome::Unsupported) __builtin_trap();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input(ByteSpan(data, size));
  const uint8_t pick = input.u8();
  const uint8_t mode = input.u8();
  const uint32_t position = input.u32();
  const uint8_t flip = input.u8();
  const Form& form = kForms[input.u8() % 4];
  tree::LevelData level;
  fuzz::readLevelHead(input, &level);
  const ByteSpan body = input.restSpan();

  const bool compress = (mode & 1) != 0;
  const bool damage = (mode & 2) != 0;
  std::vector<uint8_t> stream =
      compress ? testing::zlibCompress(body) : std::vector<uint8_t>(body.begin(), body.end());
  if (damage && !stream.empty()) {
    size_t at = position % stream.size();
    if (flip != 0) {
      stream[at] ^= flip;
    } else {
      stream.resize(at);
    }
  }
  const ByteSpan streamSpan(stream.data(), stream.size());

  tree::Tree tree;
  const tree::ReadOutcome outcome = read(form, signed4(form.compressed, streamSpan), level, &tree);
  if (outcome == tree::ReadOutcome::Ok) fuzz::checkDiffs(tree, pick);
  if (!compress || damage) return 0;

  std::vector<uint8_t> inflated;
  if (tree::inflateLimited(streamSpan, body.size(), &inflated) != tree::InflateStatus::Ok ||
      inflated.size() != body.size() || !std::equal(inflated.begin(), inflated.end(), body.begin())) {
    __builtin_trap();
  }
  if (!body.empty() &&
      (tree::inflateLimited(streamSpan, body.size() - 1, &inflated) != tree::InflateStatus::TooLarge ||
       !inflated.empty())) {
    __builtin_trap();
  }

  tree::Tree plain;
  const tree::ReadOutcome plainOutcome = read(form, signed4(form.plain, body), level, &plain);
  if (plainOutcome != outcome) __builtin_trap();
  if (outcome == tree::ReadOutcome::Ok) {
    plain.format = tree.format;
    if (!fuzz::sameTree(tree, plain)) __builtin_trap();
  }
  return 0;
}
