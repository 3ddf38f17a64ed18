// The framing of the tree fuzzers' inputs: a level's lumps and numbers laid
// one after another, so that one input of bytes becomes a LevelData.
//
//   u32 chunk length, then that many bytes (cut to what the input holds);
//   the length 0xFFFFFFFF stands for a lump the level does not have.
//
// A level input is: u32 line count, then the level's own vertices as one
// chunk of 8-byte records (i32 x, i32 y, raw 16.16; a partial record at the
// end is dropped), then the lumps the target names, each a chunk; the last
// lump of a target may instead be "the rest of the input".  The same
// functions write these inputs for the seeds.
#ifndef VARNEK_FUZZ_FUZZ_INPUT_H
#define VARNEK_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_reader.h"
#include "tree/level_data.h"

namespace varnek::fuzz {

inline constexpr uint32_t kAbsent = 0xFFFFFFFFu;

/// Takes chunks off the front of an input; past its end every read gives
/// defaults (0, absent lumps), so any input frames into something.
class InputReader {
 public:
  explicit InputReader(ByteSpan input) : rest_(input) {}

  uint8_t u8();
  uint32_t u32();
  /// One chunk into `lump` (present, bytes); absent when the length says so
  /// or the input has no length left.
  void chunk(tree::LumpData* lump);
  /// Everything left, as a present lump.
  void rest(tree::LumpData* lump);
  ByteSpan restSpan() const { return rest_; }

 private:
  ByteSpan rest_;
};

/// The line count and the own vertices, as laid out above.
void readLevelHead(InputReader& input, tree::LevelData* level);

/// The level target's input after its pick byte: a flags byte (bit 0: a
/// UDMF level), the level head, then SEGS, SSECTORS, NODES, ZNODES,
/// GL_VERT, GL_SEGS, GL_SSECT and GL_NODES as chunks, into `level` (named MAP01).
void readLevelInput(InputReader& input, tree::LevelData* level);

/// The writers of the same framing, for the seeds.
void putChunk(std::vector<uint8_t>& out, const tree::LumpData& lump);
void putLevelHead(std::vector<uint8_t>& out, const tree::LevelData& level);

}  // namespace varnek::fuzz

#endif
