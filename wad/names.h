// Lump and level names.
//
// A lump name is eight bytes, NUL-padded when shorter and not terminated when
// it is eight characters long.  Both tests below also take ordinary
// NUL-terminated strings, and never read past the eighth character.
#ifndef VARNEK_WAD_NAMES_H
#define VARNEK_WAD_NAMES_H

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace varnek {

/// The one equality test for names: equal first characters, then equal up to
/// a shared NUL or over all eight characters.  Case-sensitive.
bool sameLumpName(const char* a, const char* b);

/// True for MAP01..MAP99 and E1M1..E4M9 (upper case only).  `name` may be null.
bool isLevelName(const char* name);

/// A name reduced to the bytes that sameLumpName looks at: the first eight,
/// with everything after the first NUL cleared.  Two names have the same key
/// exactly when sameLumpName holds for them, so the key can index lookups
/// that must return the same entry as a first-match scan.  A compile-time
/// key of a known name lets a scan compare one word per entry.
constexpr uint64_t lumpNameKey(const char* name) {
  uint64_t key = 0;
  for (int i = 0; i < 8 && name[i] != '\0'; ++i) {
    key |= static_cast<uint64_t>(static_cast<uint8_t>(name[i])) << (8 * i);
  }
  return key;
}

/// `text` with its ASCII lower-case letters made upper case, as names are
/// written in WADs; other bytes stay.
std::string upperName(std::string_view text);

/// The lumps of a level in the order a node builder writes them behind the
/// level marker; a merge keeps them together behind it.  BEHAVIOR ends a
/// Hexen level.
enum class LevelLump : uint8_t {
  Things, LineDefs, SideDefs, Vertexes, Segs, SSectors, Nodes, Sectors, Reject, BlockMap,
  Behavior
};
inline constexpr const char* kLevelLumpNames[] = {
    "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS",
    "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR"};
static_assert(std::size(kLevelLumpNames) == static_cast<size_t>(LevelLump::Behavior) + 1);

constexpr const char* levelLumpName(LevelLump lump) {
  return kLevelLumpNames[static_cast<size_t>(lump)];
}

/// A UDMF level: its marker, TEXTMAP (the level as text), the lumps an
/// engine or node builder adds (ZNODES, the tree; BEHAVIOR), then ENDMAP.
inline constexpr const char* kTextMapName = "TEXTMAP";
inline constexpr const char* kZNodesName = "ZNODES";
inline constexpr const char* kEndMapName = "ENDMAP";

/// The lumps of a GL node builder, behind a marker named kGlMarkerPrefix
/// and the level's name, or kGlLevelMarkerName when that name is too long
/// for a lump name and the marker's text names the level.
inline constexpr const char* kGlMarkerPrefix = "GL_";
inline constexpr const char* kGlLevelMarkerName = "GL_LEVEL";
inline constexpr const char* kGlVertName = "GL_VERT";
inline constexpr const char* kGlSegsName = "GL_SEGS";
inline constexpr const char* kGlSsectName = "GL_SSECT";
inline constexpr const char* kGlNodesName = "GL_NODES";
inline constexpr const char* kGlPvsName = "GL_PVS";

/// isLevelName of the name whose key (lumpNameKey) is `key`: a merge tests
/// every entry, whose key it has already, and two branches that nearly
/// always fail the same way cost less than a call and a byte at a time.
inline bool isLevelKey(uint64_t key) {
  // Byte i of the name is bits 8i..8i+7; the key has no byte after a NUL.
  constexpr uint64_t kMap = uint64_t{'M'} | uint64_t{'A'} << 8 | uint64_t{'P'} << 16;
  if ((key & 0xFFFFFF) == kMap) {
    if ((key >> 40) != 0) return false;
    const uint64_t tens = ((key >> 24) & 0xFF) - '0';
    const uint64_t ones = ((key >> 32) & 0xFF) - '0';
    return tens <= 9 && ones <= 9 && (tens | ones) != 0;
  }
  if ((key >> 32) != 0 || (key & 0xFF) != 'E' || ((key >> 16) & 0xFF) != 'M') return false;
  const uint64_t episode = ((key >> 8) & 0xFF) - '1';
  const uint64_t level = ((key >> 24) & 0xFF) - '1';
  return episode <= 3 && level <= 8;
}

}  // namespace varnek

#endif
