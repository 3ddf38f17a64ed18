#include "tree/level_index.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/bytes.h"
#include "tree/textmap.h"
#include "wad/names.h"

namespace varnek::tree {
namespace {

// A directory name as text: up to its first NUL, at most eight characters.
std::string_view nameOf(const LumpEntry& entry) {
  size_t length = 0;
  while (length < 8 && entry.name[length] != '\0') ++length;
  return std::string_view(entry.name, length);
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// A name as lumpNameKey makes it, at compile time: equal keys are equal
// names (sameLumpName).  The scan compares these 8-byte keys, one per entry
// made once, instead of strings: it took 5% of a diff of freedoom2 that way.
constexpr uint64_t keyOf(const char* name) {
  uint64_t key = 0;
  for (int i = 0; i < 8 && name[i] != '\0'; ++i) {
    key |= static_cast<uint64_t>(static_cast<uint8_t>(name[i])) << (8 * i);
  }
  return key;
}

struct NamedRole {
  const char* name;
  LumpRole role;
  uint64_t key = keyOf(name);
};

constexpr NamedRole kBinaryRoles[] = {
    {"THINGS", LumpRole::Things},     {"LINEDEFS", LumpRole::LineDefs},
    {"SIDEDEFS", LumpRole::SideDefs}, {"VERTEXES", LumpRole::Vertexes},
    {"SEGS", LumpRole::Segs},         {"SSECTORS", LumpRole::SSectors},
    {"NODES", LumpRole::Nodes},       {"SECTORS", LumpRole::Sectors},
    {"REJECT", LumpRole::Reject},     {"BLOCKMAP", LumpRole::BlockMap},
    {"BEHAVIOR", LumpRole::Behavior},
};
constexpr NamedRole kUdmfRoles[] = {
    {"TEXTMAP", LumpRole::TextMap},
    {"ZNODES", LumpRole::ZNodes},
    {"BEHAVIOR", LumpRole::Behavior},
};
constexpr NamedRole kGlRoles[] = {
    {"GL_VERT", LumpRole::GlVert},   {"GL_SEGS", LumpRole::GlSegs},
    {"GL_SSECT", LumpRole::GlSsect}, {"GL_NODES", LumpRole::GlNodes},
    {"GL_PVS", LumpRole::GlPvs},
};

constexpr uint64_t kEndMapKey = keyOf("ENDMAP");
constexpr uint64_t kTextMapKey = keyOf("TEXTMAP");
constexpr uint64_t kGlPrefixKey = keyOf("GL_");  // the first three bytes

template <size_t N>
std::optional<LumpRole> roleOf(uint64_t key, const NamedRole (&roles)[N]) {
  for (const NamedRole& named : roles) {
    if (key == named.key) return named.role;
  }
  return std::nullopt;
}

bool isBinaryLump(uint64_t key) { return roleOf(key, kBinaryRoles).has_value(); }
bool isGlLump(uint64_t key) { return roleOf(key, kGlRoles).has_value(); }
bool isGlMarkerName(uint64_t key) { return (key & 0xFFFFFF) == kGlPrefixKey; }

// What the entry at `i` starts, going by the entry after it; `keys` holds
// the lumpNameKey of each directory entry.
enum class Start : uint8_t { None, Binary, Udmf, Gl };

Start startAt(const std::vector<uint64_t>& keys, size_t i) {
  if (i + 1 >= keys.size()) return Start::None;
  const uint64_t entry = keys[i];
  const uint64_t after = keys[i + 1];
  // A lump of a level's own never starts one.
  if (isBinaryLump(entry) || isGlLump(entry) || roleOf(entry, kUdmfRoles) || entry == kEndMapKey) {
    return Start::None;
  }
  if (after == kTextMapKey) return Start::Udmf;
  if (isGlMarkerName(entry) && isGlLump(after)) return Start::Gl;
  if (isBinaryLump(after)) return Start::Binary;
  return Start::None;
}

// GL lumps found in one WAD, before they are given to a level.
struct GlGroup {
  LumpRef lumps[kLumpRoleCount];  // the GL roles only
  std::string markerName;         // as in the directory, upper case
  std::string namedLevel;         // from a LEVEL= line, upper case; or empty
  std::vector<uint8_t> markerBytes;
  bool markerWhole = false;
};

// The value of the first "LEVEL=" line of a GL marker's text, or empty.
// Lines end in LF (a CR before it is dropped); the text need not be
// terminated and may hold any bytes.
std::string levelLine(const std::vector<uint8_t>& bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 6) == "LEVEL=") {
      std::string_view value = line.substr(6);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      // A lump name has at most eight characters and no NUL.
      if (value.empty() || value.size() > 8 || value.find('\0') != std::string_view::npos) return {};
      return upper(value);
    }
  }
  return {};
}

// The GL_LEVEL text that matters comes first; more than this is not read
// while indexing.
constexpr uint32_t kMarkerPrefix = 4096;

// A cut marker name keeps this much of the level's name (GL_ + 5 = 8).
constexpr size_t kCutLength = 5;

struct WadLevels {
  std::vector<LevelRef> levels;  // in directory order, one per name
  std::vector<GlGroup> pending;  // GL lumps whose level is not in the WAD
  // Lookups that keep the scan linear on directories of any size: a level
  // by name, and the last level so far by the first five characters.
  std::unordered_map<std::string, size_t> byName;
  std::unordered_map<std::string, size_t> lastByCut;
};

void setRole(LumpRef* lumps, LumpRole role, WadFile* wad, const LumpEntry* entry) {
  LumpRef& ref = lumps[static_cast<size_t>(role)];
  // Of two lumps of one role in one level, the first counts.
  if (ref.entry == nullptr) ref = LumpRef{wad, entry};
}

void addLevel(WadLevels* found, LevelRef level, const WadFile& wad, Findings* warnings) {
  const std::string cut = level.name.substr(0, kCutLength);
  auto [place, added] = found->byName.try_emplace(level.name, found->levels.size());
  if (added) {
    found->levels.push_back(std::move(level));
  } else {
    warnings->push_back({Severity::Warning, "level " + level.name + " appears twice in '" +
                                                wad.path + "': the later one is used"});
    found->levels[place->second] = std::move(level);
  }
  // The replaced copy stays where the first stood; the cut rule looks for
  // the last level before a marker in directory order, which is this one.
  found->lastByCut[cut] = place->second;
}

void attachGl(LevelRef* level, GlGroup& group) {
  for (const NamedRole& named : kGlRoles) level->lump(named.role) = group.lumps[static_cast<size_t>(named.role)];
  level->lump(LumpRole::GlMarker) = group.lumps[static_cast<size_t>(LumpRole::GlMarker)];
  level->glMarkerBytes = std::move(group.markerBytes);
  level->glMarkerWhole = group.markerWhole;
}

// The level found so far in the WAD that the group belongs to: the one its
// LEVEL= line names; else the one the rest of its marker's name names; else,
// for a marker name of eight characters (maybe cut), the last one whose name
// begins with that rest.  Null when none.
LevelRef* ownerInWad(WadLevels* found, const GlGroup& group) {
  const std::string_view rest = std::string_view(group.markerName).substr(3);
  const std::string_view wanted = group.namedLevel.empty() ? rest : group.namedLevel;
  auto named = found->byName.find(std::string(wanted));
  if (named != found->byName.end()) return &found->levels[named->second];
  if (!group.namedLevel.empty() || rest.size() != kCutLength) return nullptr;
  auto cut = found->lastByCut.find(std::string(rest));
  return cut == found->lastByCut.end() ? nullptr : &found->levels[cut->second];
}

WadLevels scanWad(WadFile* wad, Findings* warnings) {
  WadLevels found;
  const std::vector<LumpEntry>& dir = wad->directory;
  std::vector<uint64_t> keys(dir.size());
  for (size_t k = 0; k < dir.size(); ++k) keys[k] = lumpNameKey(dir[k].name);
  size_t i = 0;
  while (i < dir.size()) {
    const Start start = startAt(keys, i);
    if (start == Start::None) {
      ++i;
      continue;
    }
    const LumpEntry* marker = &dir[i];
    size_t j = i + 1;
    if (start == Start::Gl) {
      GlGroup group;
      group.markerName = upper(nameOf(*marker));
      group.lumps[static_cast<size_t>(LumpRole::GlMarker)] = LumpRef{wad, marker};
      for (; j < dir.size(); ++j) {
        std::optional<LumpRole> role = roleOf(keys[j], kGlRoles);
        if (!role) break;
        setRole(group.lumps, *role, wad, &dir[j]);
      }
      if (group.markerName == "GL_LEVEL") {
        group.markerBytes.resize(std::min(marker->size, kMarkerPrefix));
        group.markerBytes.resize(readLumpShared(marker, *wad, 0,
                                                static_cast<uint32_t>(group.markerBytes.size()),
                                                group.markerBytes.data()));
        group.markerWhole = group.markerBytes.size() == wad->heldSize(*marker);
        group.namedLevel = levelLine(group.markerBytes);
      }
      // Builders write the GL lumps after their level, so only the levels
      // before the marker are candidates; a level named twice has by now
      // replaced its first copy, GL lumps and all.
      if (LevelRef* owner = ownerInWad(&found, group)) {
        attachGl(owner, group);
      } else {
        found.pending.push_back(std::move(group));
      }
      i = j;
      continue;
    }
    LevelRef level;
    level.name = upper(nameOf(*marker));
    level.udmf = start == Start::Udmf;
    level.lump(LumpRole::Marker) = LumpRef{wad, marker};
    if (start == Start::Binary) {
      for (; j < dir.size(); ++j) {
        std::optional<LumpRole> role = roleOf(keys[j], kBinaryRoles);
        if (!role) break;
        setRole(level.lumps, *role, wad, &dir[j]);
      }
    } else {
      // ENDMAP is looked for up to the next UDMF level only: without one the
      // lumps between may hold other levels, and the level ends at the first.
      size_t endMap = dir.size();
      for (size_t k = i + 2; k < dir.size(); ++k) {
        if (keys[k] == kEndMapKey) {
          endMap = k;
          break;
        }
        if (startAt(keys, k) == Start::Udmf) break;
      }
      size_t last = endMap;
      if (endMap == dir.size()) {
        last = i + 2;
        while (last < dir.size() && startAt(keys, last) == Start::None) ++last;
        warnings->push_back({Severity::Warning, "UDMF level " + level.name + " in '" + wad->path +
                                                    "' has no ENDMAP: its lumps are taken up to " +
                                                    (last < dir.size() ? "the next level" : "the end")});
      }
      for (; j < last; ++j) {
        if (std::optional<LumpRole> role = roleOf(keys[j], kUdmfRoles)) {
          setRole(level.lumps, *role, wad, &dir[j]);
        }
      }
      j = endMap == dir.size() ? last : endMap + 1;
    }
    addLevel(&found, std::move(level), *wad, warnings);
    i = j;
  }
  return found;
}

}  // namespace

std::vector<LevelRef> indexLevels(const WadSet& set, Findings* warnings) {
  std::vector<LevelRef> levels;
  std::unordered_map<std::string, size_t> byName;
  for (const std::unique_ptr<WadFile>& wadPointer : set.wads) {
    WadFile* wad = wadPointer.get();
    WadLevels found = scanWad(wad, warnings);
    for (LevelRef& level : found.levels) {
      auto [place, added] = byName.try_emplace(level.name, levels.size());
      if (added) {
        levels.push_back(std::move(level));
      } else {
        levels[place->second] = std::move(level);
      }
    }
    // GL lumps of a WAD that does not hold their level (a .gwa patch) go to
    // the level of an earlier WAD; a cut name only to a level it names
    // without doubt.  The table of cut names is made once per WAD.
    std::unordered_map<std::string, std::pair<size_t, size_t>> byCut;  // count, level
    if (!found.pending.empty()) {
      for (size_t k = 0; k < levels.size(); ++k) {
        auto [place, added] = byCut.try_emplace(levels[k].name.substr(0, kCutLength), 0, k);
        if (levels[k].name.size() >= kCutLength) ++place->second.first;
      }
    }
    for (GlGroup& pendingGroup : found.pending) {
      GlGroup* group = &pendingGroup;
      LevelRef* owner = nullptr;
      if (!group->namedLevel.empty()) {
        auto place = byName.find(group->namedLevel);
        if (place != byName.end()) owner = &levels[place->second];
      } else {
        const std::string rest = group->markerName.substr(3);
        auto place = byName.find(rest);
        if (place != byName.end()) {
          owner = &levels[place->second];
        } else if (rest.size() == kCutLength) {
          auto cut = byCut.find(rest);
          if (cut != byCut.end() && cut->second.first == 1) owner = &levels[cut->second.second];
        }
      }
      if (owner != nullptr) {
        attachGl(owner, *group);
      } else {
        warnings->push_back({Severity::Warning,
                             "GL lumps after " + group->markerName + " in '" + wad->path +
                                 "' belong to no level" +
                                 (group->namedLevel.empty() ? "" : " (LEVEL=" + group->namedLevel + ")")});
      }
    }
  }
  return levels;
}

const LevelRef* findLevel(const std::vector<LevelRef>& levels, std::string_view name) {
  const std::string wanted = upper(name);
  for (const LevelRef& level : levels) {
    if (level.name == wanted) return &level;
  }
  return nullptr;
}

namespace {

// Reads one lump of the level into `bytes`, with a
// warning when the file holds less than the directory says; false when the
// level has no such lump.  The bytes go straight from the file into the
// vector, which is only ever cut to size or grown: a vector reused from
// level to level holds the room already and nothing is zeroed first.
bool readRoleBytes(const LevelRef& level, LumpRole role, const char* lumpName,
                   std::vector<uint8_t>* bytes, Findings* findings) {
  const LumpRef& ref = level.lump(role);
  if (!ref.present()) {
    bytes->clear();
    return false;
  }
  readLumpOf(ref, bytes);
  if (bytes->size() < ref.entry->size) {
    findings->push_back({Severity::Warning, level.name + " " + lumpName + ": the directory says " +
                                                std::to_string(ref.entry->size) +
                                                " bytes, the file holds " +
                                                std::to_string(bytes->size())});
  }
  return true;
}

void readRole(const LevelRef& level, LumpRole role, const char* lumpName, LumpData* lump,
              Findings* findings) {
  lump->present = readRoleBytes(level, role, lumpName, &lump->bytes, findings);
}

void clearLump(LumpData* lump) {
  lump->present = false;
  lump->bytes.clear();
}

void warnPartialRecord(const LevelRef& level, const char* lumpName, uint64_t size,
                       uint64_t recordSize, Findings* findings) {
  if (size % recordSize == 0) return;
  findings->push_back({Severity::Warning, level.name + " " + lumpName + ": " +
                                              std::to_string(size) + " bytes is not a whole number of " +
                                              std::to_string(recordSize) +
                                              "-byte records; the last " +
                                              std::to_string(size % recordSize) + " are ignored"});
}

}  // namespace

void readLumpOf(const LumpRef& ref, std::vector<uint8_t>* bytes) {
  if (!ref.present()) {
    bytes->clear();
    return;
  }
  // Never more room than the file holds, whatever the directory says.
  const uint32_t held = ref.wad->heldSize(*ref.entry);
  bytes->resize(held);
  bytes->resize(readLumpShared(ref.entry, *ref.wad, 0, held, bytes->data()));
}

bool readLevelData(const LevelRef& level, LevelData* data, Findings* findings) {
  // Every field is set anew, the vectors keep their room (see readRoleBytes).
  data->name = level.name;
  data->udmf = level.udmf;
  data->lineCount = 0;

  if (level.udmf) {
    clearLump(&data->segs);
    clearLump(&data->ssectors);
    clearLump(&data->nodes);
    readRoleBytes(level, LumpRole::TextMap, "TEXTMAP", &data->scratch, findings);
    readRole(level, LumpRole::ZNodes, "ZNODES", &data->znodes, findings);
    TextMap map;
    std::string error;
    if (!parseTextMap(ByteSpan(data->scratch.data(), data->scratch.size()), &map, &error)) {
      findings->push_back({Severity::Error, level.name + " " + error});
      data->ownVertices.clear();
      for (LumpData* lump : {&data->glMarker, &data->glVert, &data->glSegs, &data->glSsect, &data->glNodes}) {
        clearLump(lump);
      }
      return false;
    }
    data->ownVertices = std::move(map.vertices);
    // The lines are bounded by the text's size, far below 2^32.
    data->lineCount = static_cast<uint32_t>(map.lines.size());
  } else {
    clearLump(&data->znodes);
    std::vector<uint8_t>& vertexes = data->scratch;
    readRoleBytes(level, LumpRole::Vertexes, "VERTEXES", &vertexes, findings);
    warnPartialRecord(level, "VERTEXES", vertexes.size(), 4, findings);
    const size_t vertexCount = vertexes.size() / 4;
    // Cut to size or grown, every vertex then written.
    data->ownVertices.resize(vertexCount);
    TreeVertex* vertices = data->ownVertices.data();
    for (size_t k = 0; k < vertexCount; ++k) {
      const uint8_t* p = vertexes.data() + 4 * k;
      vertices[k] = TreeVertex{fixedFromInt(readI16(p)), fixedFromInt(readI16(p + 2))};
    }
    // The count alone is needed: the size the file holds tells it, so the
    // lines themselves are never read.
    const LumpRef& lines = level.lump(LumpRole::LineDefs);
    if (lines.present()) {
      const uint64_t recordSize = level.lump(LumpRole::Behavior).present() ? 16 : 14;
      const uint64_t held = lines.wad->heldSize(*lines.entry);
      warnPartialRecord(level, "LINEDEFS", held, recordSize, findings);
      data->lineCount = static_cast<uint32_t>(held / recordSize);
    }
    readRole(level, LumpRole::Segs, "SEGS", &data->segs, findings);
    readRole(level, LumpRole::SSectors, "SSECTORS", &data->ssectors, findings);
    readRole(level, LumpRole::Nodes, "NODES", &data->nodes, findings);
  }

  const LumpRef& marker = level.lump(LumpRole::GlMarker);
  if (marker.present() && level.glMarkerWhole) {
    data->glMarker.present = true;
    data->glMarker.bytes = level.glMarkerBytes;
  } else {
    readRole(level, LumpRole::GlMarker, "GL marker", &data->glMarker, findings);
  }
  readRole(level, LumpRole::GlVert, "GL_VERT", &data->glVert, findings);
  readRole(level, LumpRole::GlSegs, "GL_SEGS", &data->glSegs, findings);
  readRole(level, LumpRole::GlSsect, "GL_SSECT", &data->glSsect, findings);
  readRole(level, LumpRole::GlNodes, "GL_NODES", &data->glNodes, findings);
  return true;
}

}  // namespace varnek::tree
