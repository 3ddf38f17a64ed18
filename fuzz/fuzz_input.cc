/*
 * Cuts fuzzer bytes into level data and writes level data back in the same layout. InputReader
 * takes bytes from the front of rest_, and running out gives zeros or absent lumps instead of an
 * error. chunk() pairs with putChunk() and readLevelHead() with putLevelHead(), so a change of
 * layout must be made on both sides.
 */
#include "fuzz/fuzz_input.h"

#include <algorithm>

#include "common/bytes.h"

namespace varnek::fuzz {

uint8_t InputReader::u8() {
  if (rest_.empty()) return 0;
  uint8_t value = rest_[0];
  rest_ = rest_.subspan(1);
  return value;
}

uint32_t InputReader::u32() {
  // A remainder too short for a number is dropped, so later reads find nothing.
  if (rest_.size() < 4) {
    rest_ = ByteSpan();
    return 0;
  }
  uint32_t value = readU32(rest_.data());
  rest_ = rest_.subspan(4);
  return value;
}

void InputReader::chunk(tree::LumpData* lump) {
  lump->bytes.clear();
  lump->present = false;
  if (rest_.size() < 4) {
    rest_ = ByteSpan();
    return;
  }
  uint32_t length = u32();
  // Keeps an absent lump apart from a present one of length 0.
  if (length == kAbsent) return;
  // A length of 100 with 10 bytes left takes those 10.
  size_t taken = std::min<size_t>(length, rest_.size());
  lump->present = true;
  lump->bytes.assign(rest_.begin(), rest_.begin() + static_cast<std::ptrdiff_t>(taken));
  rest_ = rest_.subspan(taken);
}

void InputReader::rest(tree::LumpData* lump) {
  lump->present = true;
  lump->bytes.assign(rest_.begin(), rest_.end());
  rest_ = ByteSpan();
}

void readLevelHead(InputReader& input, tree::LevelData* level) {
  level->lineCount = input.u32();
  tree::LumpData vertices;
  input.chunk(&vertices);
  level->ownVertices.clear();
  // An incomplete last vertex is ignored: 20 bytes give two vertices.
  for (size_t at = 0; at + 8 <= vertices.bytes.size(); at += 8) {
    level->ownVertices.push_back(
        tree::TreeVertex{static_cast<tree::Fixed>(readU32(vertices.bytes.data() + at)),
                         static_cast<tree::Fixed>(readU32(vertices.bytes.data() + at + 4))});
  }
}

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

void putChunk(std::vector<uint8_t>& out, const tree::LumpData& lump) {
  if (!lump.present) {
    putU32(out, kAbsent);
    return;
  }
  putU32(out, static_cast<uint32_t>(lump.bytes.size()));
  out.insert(out.end(), lump.bytes.begin(), lump.bytes.end());
}

void putLevelHead(std::vector<uint8_t>& out, const tree::LevelData& level) {
  putU32(out, level.lineCount);
  // The length is in bytes, because readLevelHead() reads the vertices as a chunk.
  putU32(out, static_cast<uint32_t>(level.ownVertices.size() * 8));
  for (const tree::TreeVertex& vertex : level.ownVertices) {
    putU32(out, static_cast<uint32_t>(vertex.x));
    putU32(out, static_cast<uint32_t>(vertex.y));
  }
}

void readLevelInput(InputReader& input, tree::LevelData* level) {
  level->name = "MAP01";
  level->udmf = (input.u8() & 1) != 0;
  readLevelHead(input, level);
  // This order is the input format; changing it alters what existing inputs mean.
  for (tree::LumpData* lump : {&level->segs, &level->ssectors, &level->nodes, &level->znodes, &level->glVert,
                               &level->glSegs, &level->glSsect, &level->glNodes}) {
    input.chunk(lump);
  }
}

}  // namespace varnek::fuzz
