#include "tree/level_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "common/bytes.h"
#include "tree/line_layout.h"
#include "tree/textmap.h"
#include "tree/vanilla_layout.h"
#include "wad/names.h"

namespace varnek::tree {
namespace {

// A directory name as text: up to its first NUL, at most eight characters.
std::string_view nameOf(const LumpEntry& entry) {
  size_t length = 0;
  while (length < 8 && entry.name[length] != '\0') ++length;
  return std::string_view(entry.name, length);
}

// The scan compares lumpNameKey's 8-byte keys, one per entry made once,
// instead of strings: it took 5% of a diff of freedoom2 that way.
struct NamedRole {
  const char* name;
  LumpRole role;
  uint64_t key = 0;
};

constexpr NamedRole named(const char* name, LumpRole role) { return NamedRole{name, role, lumpNameKey(name)}; }

constexpr auto kBinaryRoles = [] {
  std::array<NamedRole, std::size(kLevelLumpNames)> roles{};
  for (size_t k = 0; k < roles.size(); ++k) {
    const LevelLump lump = static_cast<LevelLump>(k);
    roles[k] = named(levelLumpName(lump), roleOfLevelLump(lump));
  }
  return roles;
}();
constexpr NamedRole kUdmfRoles[] = {
    named(kTextMapName, LumpRole::TextMap),
    named(kZNodesName, LumpRole::ZNodes),
    named(levelLumpName(LevelLump::Behavior), LumpRole::Behavior),
};
constexpr NamedRole kGlRoles[] = {
    named(kGlVertName, LumpRole::GlVert),   named(kGlSegsName, LumpRole::GlSegs),
    named(kGlSsectName, LumpRole::GlSsect), named(kGlNodesName, LumpRole::GlNodes),
    named(kGlPvsName, LumpRole::GlPvs),
};

constexpr uint64_t kEndMapKey = lumpNameKey(kEndMapName);
constexpr uint64_t kTextMapKey = lumpNameKey(kTextMapName);
constexpr uint64_t kGlPrefixKey = lumpNameKey(kGlMarkerPrefix);  // the first three bytes

template <typename Roles>
std::optional<LumpRole> roleOf(uint64_t key, const Roles& roles) {
  for (const NamedRole& entry : roles) {
    if (key == entry.key) return entry.role;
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
  // A marker of eight characters that zdbsp may have cut from a longer
  // level name: it is empty, where glbsp always writes text (and names a
  // long level by GL_LEVEL instead).
  bool mayBeCut = false;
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
      return upperName(value);
    }
  }
  return {};
}

// The GL_LEVEL text that matters comes first; more than this is not read
// while indexing.
constexpr uint32_t kMarkerPrefix = 4096;

// A cut marker name keeps this much of the level's name (GL_ + 5 = 8).
constexpr size_t kCutLength = 5;

// The key of an upper-case level name (at most eight characters, no NUL).
uint64_t keyOfName(std::string_view name) {
  char padded[8] = {};
  std::memcpy(padded, name.data(), std::min<size_t>(name.size(), 8));
  return lumpNameKey(padded);
}

// Levels by name and by the first kCutLength characters of their names, in
// the seeded tables of wad/name_table.h: names in a hostile directory are
// chosen by its author, and a table whose hash they can predict turns every
// look-up into a scan.
class LevelNames {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // The position of the level named `name`, or kNone.
  size_t find(std::string_view name) { return positionIn(byName_, keyOfName(name)); }

  // Records `name` at `position`; false when the name was there already
  // (its position is then left as it was).
  bool add(std::string_view name, size_t position) {
    bool inserted = false;
    byName_.insert(keyOfName(name), static_cast<uint32_t>(position), &inserted);
    if (inserted && name.size() >= kCutLength) {
      bool newCut = false;
      NameTable::Slot& slot =
          byCut_.insert(keyOfName(name.substr(0, kCutLength)), static_cast<uint32_t>(cuts_.size()), &newCut);
      if (newCut) cuts_.push_back(Cut{});
      Cut& cut = cuts_[slot.first];
      if (cut.count < 2) cut.positions[cut.count] = position;
      ++cut.count;
    }
    return inserted;
  }

  // The levels whose names begin with the kCutLength characters `rest`:
  // how many, and the first two.
  struct Cut {
    size_t count = 0;
    size_t positions[2] = {kNone, kNone};
  };
  Cut cutOf(std::string_view rest) {
    const size_t at = positionIn(byCut_, keyOfName(rest));
    return at == kNone ? Cut{} : cuts_[at];
  }

 private:
  static size_t positionIn(NameTable& table, uint64_t key) {
    const NameTable::Slot* slot = table.find(key);
    return slot == nullptr ? kNone : slot->first;
  }

  NameTable byName_;
  NameTable byCut_;  // to positions in cuts_
  std::vector<Cut> cuts_;
};

struct WadLevels {
  std::vector<LevelRef> levels;  // in directory order, one per name
  std::vector<GlGroup> pending;  // GL lumps whose level is not in the WAD
  LevelNames names;
  // The level whose lumps end at directory entry `lastEnd`: GL lumps that
  // start there are the ones its builder wrote for it.
  size_t lastLevel = LevelNames::kNone;
  size_t lastEnd = LevelNames::kNone;
};

void setRole(LumpRef* lumps, LumpRole role, WadFile* wad, const LumpEntry* entry) {
  LumpRef& ref = lumps[static_cast<size_t>(role)];
  // Of two lumps of one role in one level, the first counts.
  if (ref.entry == nullptr) ref = LumpRef{wad, entry};
}

void addLevel(WadLevels* found, LevelRef level, size_t end, const WadFile& wad, Findings* warnings) {
  size_t position = found->names.find(level.name);
  if (position == LevelNames::kNone) {
    position = found->levels.size();
    found->names.add(level.name, position);
    found->levels.push_back(std::move(level));
  } else {
    warnings->push_back({Severity::Warning, "level " + level.name + " appears twice in '" +
                                                wad.path + "': the later one is used"});
    found->levels[position] = std::move(level);
  }
  found->lastLevel = position;
  found->lastEnd = end;
}

void attachGl(LevelRef* level, GlGroup& group) {
  for (const NamedRole& named : kGlRoles) level->lump(named.role) = group.lumps[static_cast<size_t>(named.role)];
  level->lump(LumpRole::GlMarker) = group.lumps[static_cast<size_t>(LumpRole::GlMarker)];
  level->glMarkerBytes = std::move(group.markerBytes);
  level->glMarkerWhole = group.markerWhole;
}

// "GL lumps after GL_ABCDE in 'x.wad' could belong to ABCDE or ABCDEFGH:
// they are given to neither"
Finding ambiguousGl(const GlGroup& group, const WadFile& wad, const std::vector<LevelRef>& levels,
                    const LevelNames::Cut& cut) {
  std::string text = "GL lumps after " + group.markerName + " in '" + wad.path + "' could belong to " +
                     levels[cut.positions[0]].name + " or " + levels[cut.positions[1]].name;
  if (cut.count > 2) text += " (or " + std::to_string(cut.count - 2) + " more)";
  return {Severity::Warning, text + ": they are given to none"};
}

// Where a group's level is, among `levels` named in `names`.
struct Owner {
  size_t position = LevelNames::kNone;
  bool ambiguous = false;
  LevelNames::Cut cut;  // when ambiguous
};

// The level a group belongs to by its names alone: the one its LEVEL= line
// names; else the one the rest of its marker's name names, and for a marker
// that may be cut, the one level whose name begins with that rest.  A cut
// that several levels share is ambiguous.
Owner ownerByName(LevelNames* names, const GlGroup& group) {
  Owner owner;
  const std::string_view rest = std::string_view(group.markerName).substr(3);
  if (!group.namedLevel.empty() || !group.mayBeCut) {
    owner.position = names->find(group.namedLevel.empty() ? rest : std::string_view(group.namedLevel));
    return owner;
  }
  owner.cut = names->cutOf(rest);
  if (owner.cut.count == 1) owner.position = owner.cut.positions[0];
  owner.ambiguous = owner.cut.count > 1;
  return owner;
}

// The level found so far in the WAD that the group at directory entry
// `at` belongs to.  A cut marker belongs to the level right before it when
// that level's name begins with the marker's rest, as zdbsp writes each
// level's GL lumps right after its own: so GL_ABCDE after ABCDEFGH is
// ABCDEFGH's even when the WAD has a level ABCDE too.
Owner ownerInWad(WadLevels* found, const GlGroup& group, size_t at) {
  if (group.mayBeCut && group.namedLevel.empty() && found->lastEnd == at) {
    const std::string& name = found->levels[found->lastLevel].name;
    if (name.compare(0, kCutLength, group.markerName, 3, kCutLength) == 0) {
      Owner owner;
      owner.position = found->lastLevel;
      return owner;
    }
  }
  return ownerByName(&found->names, group);
}

// The level window of a binary level, the one rule of this index for which
// lumps a binary level holds.  From the entry after the marker, the level
// takes every lump of a level role (the first of each role counts).  Lumps
// of no level role inside the level, that is before a lump of a role the
// level does not hold yet, are the level's too, and skipped with a warning:
// an editor's or a tool's extra lump (FOO after LINEDEFS) neither ends the
// level nor starts one.  Anything else ends it: a lump of a role it holds
// already (a next level's THINGS after that level's marker), a GL or UDMF
// lump, ENDMAP, or the end of the directory.  Returns the entry after the
// level's last lump.
size_t takeBinaryLevel(const std::vector<uint64_t>& keys, size_t marker, WadFile* wad, LevelRef* level,
                       Findings* warnings) {
  const std::vector<LumpEntry>& dir = wad->directory;
  size_t j = marker + 1;
  while (j < dir.size()) {
    if (std::optional<LumpRole> role = roleOf(keys[j], kBinaryRoles)) {
      setRole(level->lumps, *role, wad, &dir[j]);
      ++j;
      continue;
    }
    // A run of lumps of no level kind, and what comes after it.
    size_t after = j;
    while (after < dir.size() && !isBinaryLump(keys[after]) && !isGlLump(keys[after]) &&
           !roleOf(keys[after], kUdmfRoles) && keys[after] != kEndMapKey) {
      ++after;
    }
    if (after == j || after == dir.size()) break;
    const std::optional<LumpRole> next = roleOf(keys[after], kBinaryRoles);
    if (!next || level->lump(*next).present()) break;
    for (size_t k = j; k < after; ++k) {
      warnings->push_back({Severity::Warning, "level " + level->name + " in '" + wad->path +
                                                  "' holds a lump " + std::string(nameOf(dir[k])) +
                                                  " of no level role: it is skipped"});
    }
    j = after;
  }
  return j;
}

void scanWad(WadFile* wad, WadLevels* into, Findings* warnings) {
  WadLevels& found = *into;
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
      group.markerName = upperName(nameOf(*marker));
      group.lumps[static_cast<size_t>(LumpRole::GlMarker)] = LumpRef{wad, marker};
      group.mayBeCut = group.markerName.size() == 3 + kCutLength && marker->size == 0;
      for (; j < dir.size(); ++j) {
        std::optional<LumpRole> role = roleOf(keys[j], kGlRoles);
        if (!role) break;
        setRole(group.lumps, *role, wad, &dir[j]);
      }
      if (group.markerName == kGlLevelMarkerName) {
        group.markerBytes.resize(std::min(marker->size, kMarkerPrefix));
        group.markerBytes.resize(readLumpShared(marker, *wad, 0,
                                                static_cast<uint32_t>(group.markerBytes.size()),
                                                group.markerBytes.data()));
        group.markerWhole = group.markerBytes.size() == wad->heldSize(*marker);
        group.namedLevel = levelLine(group.markerBytes);
        group.mayBeCut = false;
      }
      // Builders write the GL lumps after their level, so only the levels
      // before the marker are candidates; a level named twice has by now
      // replaced its first copy, GL lumps and all.
      const Owner owner = ownerInWad(&found, group, i);
      if (owner.position != LevelNames::kNone) {
        LevelRef& level = found.levels[owner.position];
        if (level.lump(LumpRole::GlMarker).present()) {
          warnings->push_back({Severity::Warning, "level " + level.name + " has GL lumps twice in '" +
                                                      wad->path + "': the later ones are used"});
        }
        attachGl(&level, group);
      } else if (owner.ambiguous) {
        warnings->push_back(ambiguousGl(group, *wad, found.levels, owner.cut));
      } else {
        found.pending.push_back(std::move(group));
      }
      i = j;
      continue;
    }
    LevelRef level;
    level.name = upperName(nameOf(*marker));
    level.udmf = start == Start::Udmf;
    level.lump(LumpRole::Marker) = LumpRef{wad, marker};
    if (start == Start::Binary) {
      j = takeBinaryLevel(keys, i, wad, &level, warnings);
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
    addLevel(&found, std::move(level), j, *wad, warnings);
    i = j;
  }
}

}  // namespace

LevelList indexLevels(const WadSet& set, Findings* warnings) {
  LevelList list;
  std::vector<LevelRef>& levels = list.levels;
  // The merged levels by name and cut, grown as WADs add levels: a set of
  // many patches costs no more than one WAD of all their levels.
  LevelNames names;
  for (const std::unique_ptr<WadFile>& wadPointer : set.wads) {
    WadFile* wad = wadPointer.get();
    WadLevels found;
    scanWad(wad, &found, warnings);
    for (LevelRef& level : found.levels) {
      const size_t position = names.find(level.name);
      if (position == LevelNames::kNone) {
        names.add(level.name, levels.size());
        levels.push_back(std::move(level));
      } else {
        levels[position] = std::move(level);
      }
    }
    // GL lumps of a WAD that does not hold their level (a .gwa patch) go to
    // the level of an earlier WAD; a cut name only to a level it names
    // without doubt.
    for (GlGroup& group : found.pending) {
      const Owner owner = ownerByName(&names, group);
      if (owner.position != LevelNames::kNone) {
        attachGl(&levels[owner.position], group);
      } else if (owner.ambiguous) {
        warnings->push_back(ambiguousGl(group, *wad, levels, owner.cut));
      } else {
        warnings->push_back({Severity::Warning,
                             "GL lumps after " + group.markerName + " in '" + wad->path +
                                 "' belong to no level" +
                                 (group.namedLevel.empty() ? "" : " (LEVEL=" + group.namedLevel + ")")});
      }
    }
  }
  list.byName->reserve(levels.size());
  for (size_t k = 0; k < levels.size(); ++k) {
    bool inserted = false;
    list.byName->insert(keyOfName(levels[k].name), static_cast<uint32_t>(k), &inserted);
  }
  return list;
}

const LevelRef* findLevel(const LevelList& levels, std::string_view name) {
  // A longer name, or one with a NUL, names no level: level names are
  // directory names.
  if (name.size() > 8 || name.find('\0') != std::string_view::npos) return nullptr;
  if (levels.byName == nullptr) return nullptr;  // a list moved from
  const NameTable::Slot* slot = levels.byName->find(keyOfName(upperName(name)));
  return slot == nullptr ? nullptr : &levels.levels[slot->first];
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
    readRoleBytes(level, LumpRole::TextMap, kTextMapName, &data->scratch, findings);
    readRole(level, LumpRole::ZNodes, kZNodesName, &data->znodes, findings);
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
    readRoleBytes(level, LumpRole::Vertexes, levelLumpName(LevelLump::Vertexes), &vertexes, findings);
    warnPartialRecord(level, levelLumpName(LevelLump::Vertexes), vertexes.size(), kVertexSize, findings);
    const size_t vertexCount = vertexes.size() / kVertexSize;
    // Cut to size or grown, every vertex then written.
    data->ownVertices.resize(vertexCount);
    TreeVertex* vertices = data->ownVertices.data();
    for (size_t k = 0; k < vertexCount; ++k) {
      const uint8_t* p = vertexes.data() + kVertexSize * k;
      vertices[k] = TreeVertex{fixedFromInt(readI16(p)), fixedFromInt(readI16(p + 2))};
    }
    // The count alone is needed: the size the file holds tells it, so the
    // lines themselves are never read.
    const LumpRef& lines = level.lump(LumpRole::LineDefs);
    if (lines.present()) {
      const uint64_t recordSize = kLineDefSize[levelLinesAreHexen(level)];
      const uint64_t held = lines.wad->heldSize(*lines.entry);
      warnPartialRecord(level, levelLumpName(LevelLump::LineDefs), held, recordSize, findings);
      data->lineCount = static_cast<uint32_t>(held / recordSize);
    }
    readRole(level, LumpRole::Segs, levelLumpName(LevelLump::Segs), &data->segs, findings);
    readRole(level, LumpRole::SSectors, levelLumpName(LevelLump::SSectors), &data->ssectors, findings);
    readRole(level, LumpRole::Nodes, levelLumpName(LevelLump::Nodes), &data->nodes, findings);
  }

  const LumpRef& marker = level.lump(LumpRole::GlMarker);
  if (marker.present() && level.glMarkerWhole) {
    data->glMarker.present = true;
    data->glMarker.bytes = level.glMarkerBytes;
  } else {
    readRole(level, LumpRole::GlMarker, "GL marker", &data->glMarker, findings);
  }
  readRole(level, LumpRole::GlVert, kGlVertName, &data->glVert, findings);
  readRole(level, LumpRole::GlSegs, kGlSegsName, &data->glSegs, findings);
  readRole(level, LumpRole::GlSsect, kGlSsectName, &data->glSsect, findings);
  readRole(level, LumpRole::GlNodes, kGlNodesName, &data->glNodes, findings);
  return true;
}

}  // namespace varnek::tree
