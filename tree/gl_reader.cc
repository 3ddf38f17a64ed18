#include "tree/gl_reader.h"

#include <algorithm>
#include <string>

#include "common/bytes.h"
#include "tree/vanilla_layout.h"
#include "tree/vanilla_reader.h"
#include "wad/names.h"

namespace varnek::tree {

namespace {

// How one version lays out its four lumps.
struct Layout {
  TreeFormat format;
  const char* version;     // as findings name it: "V1" .. "V5", "zdbsp V5"
  bool integerVertices;    // V1: i16 x, y; later: 16.16 i32 x, y
  size_t vertSignature;    // bytes before the first record
  size_t segsSignature;
  size_t ssectSignature;
  size_t segSize;
  size_t ssectSize;
  size_t nodeSize;         // of one node record
  size_t nodeStride;       // GL_NODES bytes per node (zdbsp leaves 8 more per node)
  uint32_t glVertexFlag;
};

// V1 to V3 keep DOOM's NODES records, V1 and V2 its SSECTORS records too.
constexpr Layout kV1{TreeFormat::GlV1, "V1", true, 0, 0, 0, 10, kSubSectorSize, kNodeSize,
                     kNodeSize, 0x8000u};
constexpr Layout kV2{TreeFormat::GlV2, "V2", false, 4, 0, 0, 10, kSubSectorSize, kNodeSize,
                     kNodeSize, 0x8000u};
constexpr Layout kV3{TreeFormat::GlV3, "V3", false, 4, 4, 4, 16, 8, kNodeSize, kNodeSize,
                     0x40000000u};
constexpr Layout kV5{TreeFormat::GlV5, "V5", false, 4, 0, 0, 16, 8, 32, 32, 0x80000000u};
constexpr Layout kV5Zdbsp{TreeFormat::GlV5Zdbsp, "zdbsp V5", false, 4, 0, 0, 20, 8, 32, 40,
                          0x80000000u};

// A damaged lump can hold as many bad records as it holds records; the
// first few say what is wrong, a count says how much.
constexpr size_t kReportedPerLump = 8;

void addError(Findings* findings, std::string message) {
  findings->push_back(Finding{Severity::Error, std::move(message)});
}

// Collects the errors of one lump's records, the first kReportedPerLump in
// full.
class RecordErrors {
 public:
  RecordErrors(Findings* findings, const char* lump) : findings_(findings), lump_(lump) {}
  ~RecordErrors() {
    if (count_ > kReportedPerLump) {
      addError(findings_, std::string(lump_) + ": " + std::to_string(count_ - kReportedPerLump) +
                              " more errors in its records");
    }
  }
  RecordErrors(const RecordErrors&) = delete;
  RecordErrors& operator=(const RecordErrors&) = delete;

  void add(const std::string& message) {
    if (count_++ < kReportedPerLump) addError(findings_, std::string(lump_) + ": " + message);
  }

 private:
  Findings* findings_;
  const char* lump_;
  size_t count_ = 0;
};

bool hasSignature(const LumpData& lump, const char* signature) {
  return ByteReader(lump.span()).startsWith(signature);
}

// The bytes of a lump's records after its signature, or false with a
// finding when they are not a whole number of records.
bool recordBytes(const LumpData& lump, const char* lumpName, size_t signature, size_t size,
                 const char* version, ByteSpan* out, Findings* findings) {
  ByteReader reader(lump.span());
  if (!reader.skip(signature)) {
    addError(findings, std::string(lumpName) + ": " + std::to_string(lump.bytes.size()) +
                           " bytes, shorter than its signature");
    return false;
  }
  const size_t left = reader.remaining();
  if (left % size != 0) {
    addError(findings, std::string(lumpName) + ": " + std::to_string(size) + "-byte records (" +
                           version + "): " + std::to_string(left) + " bytes" +
                           (signature != 0 ? " after the signature" : "") +
                           " is not a whole number of records");
    return false;
  }
  return reader.take(left, out);
}

// The version that the signatures name, or false with the finding (and
// *unsupported for gNd4).
bool pickLayout(const LevelData& level, const Layout** layout, bool* unsupported,
                Findings* findings) {
  if (hasSignature(level.glSegs, "gNd3")) {
    if (!hasSignature(level.glVert, "gNd2") && !hasSignature(level.glVert, "gNd3")) {
      addError(findings, "GL_VERT: no gNd2 or gNd3 signature, which V3 (GL_SEGS gNd3) needs");
      return false;
    }
    if (level.glSsect.bytes.size() < 4) {
      addError(findings, "GL_SSECT: " + std::to_string(level.glSsect.bytes.size()) +
                             " bytes, shorter than its signature gNd3");
      return false;
    }
    if (!hasSignature(level.glSsect, "gNd3")) {
      addError(findings, "GL_SSECT: no gNd3 signature, which V3 (GL_SEGS gNd3) needs");
      return false;
    }
    *layout = &kV3;
    return true;
  }
  if (hasSignature(level.glVert, "gNd5")) {
    *layout = &kV5;
    return true;
  }
  if (hasSignature(level.glVert, "gNd4")) {
    *unsupported = true;
    findings->push_back(
        Finding{Severity::Error, "GL_VERT: signature gNd4 (GL nodes V4) is not supported"});
    return false;
  }
  if (hasSignature(level.glVert, "gNd2")) {
    *layout = &kV2;
    return true;
  }
  if (hasSignature(level.glVert, "gNd3")) {
    // V1 vertices would take the signature for a vertex; a V3 that lost
    // its GL_SEGS signature is damage, not V1.
    addError(findings, "GL_VERT: signature gNd3, but GL_SEGS does not start with gNd3");
    return false;
  }
  *layout = &kV1;
  return true;
}

void decodeVertices(ByteSpan bytes, bool integers, TreeVertex* out) {
  if (integers) {
    const size_t count = bytes.size() / 4;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* record = bytes.data() + 4 * i;
      out[i] = TreeVertex{fixedFromInt(readI16(record)), fixedFromInt(readI16(record + 2))};
    }
  } else {
    const size_t count = bytes.size() / 8;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* record = bytes.data() + 8 * i;
      out[i] = TreeVertex{static_cast<Fixed>(readU32(record)),
                          static_cast<Fixed>(readU32(record + 4))};
    }
  }
}

// V1 and V2 subsectors are DOOM's SSECTORS records; later ones, two u32s.
void decodeSubsectors(ByteSpan bytes, size_t size, std::vector<TreeSubsector>* out) {
  if (size == kSubSectorSize) {
    readVanillaSubsectors(bytes, out);
    return;
  }
  const size_t count = bytes.size() / size;
  out->resize(count);
  TreeSubsector* subsectors = out->data();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = bytes.data() + 8 * i;
    subsectors[i] = TreeSubsector{readU32(record + 4), readU32(record)};
  }
}

// One past the last seg that the subsectors name (64 bits: first + count
// may pass 2^32).
uint64_t segsNamed(const std::vector<TreeSubsector>& subsectors) {
  uint64_t end = 0;
  for (const TreeSubsector& subsector : subsectors) {
    const uint64_t last = uint64_t{subsector.firstSeg} + subsector.segCount;
    if (last > end) end = last;
  }
  return end;
}

// zdbsp's V5 shape, told from glbsp's by the sizes alone (no signature
// differs): 20 bytes for each seg that the subsectors name, 40 bytes for
// each node.  glbsp's sizes are 16 and 32 per record, so a sound lump of
// either builder cannot pass for the other's.
bool isZdbspShape(const LevelData& level, const std::vector<TreeSubsector>& subsectors) {
  if (subsectors.empty()) return false;
  const uint64_t segs = segsNamed(subsectors);
  return segs != 0 && level.glSegs.bytes.size() == segs * 20 &&
         level.glNodes.bytes.size() == (uint64_t{subsectors.size()} - 1) * 40;
}

// Maps a stored seg vertex into the tree's index space.  Returns false for
// an unflagged index past the own vertices: in the one space it would name
// a GL vertex.
inline bool mapVertex(uint32_t stored, uint32_t flag, uint32_t ownCount, uint32_t* out) {
  if ((stored & flag) != 0) {
    // Only the flag comes off, so that stray high bits stay out of range.
    const uint64_t index = uint64_t{ownCount} + (stored & ~flag);
    *out = index > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(index);
    return true;
  }
  *out = stored;
  return stored < ownCount;
}

void reportOwnVertex(size_t index, const char* end, uint32_t stored, uint32_t ownCount,
                     RecordErrors* errors) {
  errors->add("seg " + std::to_string(index) + ": " + end + " vertex " + std::to_string(stored) +
              " without the GL flag is past the " + std::to_string(ownCount) + " level vertices");
}

void decodeSegs(ByteSpan bytes, const Layout& layout, uint32_t ownCount,
                std::vector<TreeSeg>* out, Findings* findings) {
  const size_t count = bytes.size() / layout.segSize;
  out->resize(count);
  TreeSeg* segs = out->data();
  RecordErrors errors(findings, kGlSegsName);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = bytes.data() + layout.segSize * i;
    uint32_t startStored, endStored, lineDef, side, partner;
    if (layout.segSize == 10) {
      startStored = readU16(record);
      endStored = readU16(record + 2);
      const uint16_t line = readU16(record + 4);
      lineDef = line == 0xFFFFu ? kNoLineDef : line;
      side = readU16(record + 6);
      const uint16_t other = readU16(record + 8);
      partner = other == 0xFFFFu ? kNoPartner : other;
    } else if (layout.segSize == 16) {
      startStored = readU32(record);
      endStored = readU32(record + 4);
      const uint16_t line = readU16(record + 8);
      lineDef = line == 0xFFFFu ? kNoLineDef : line;
      side = readU16(record + 10);
      partner = readU32(record + 12);  // 0xFFFFFFFF is kNoPartner as it stands
    } else {
      // zdbsp: linedef u32 (0xFFFFFFFF is kNoLineDef as it stands), side
      // u16, two bytes of padding whose content means nothing.
      startStored = readU32(record);
      endStored = readU32(record + 4);
      lineDef = readU32(record + 8);
      side = readU16(record + 12);
      partner = readU32(record + 16);
    }
    TreeSeg& seg = segs[i];
    const bool startOwn = mapVertex(startStored, layout.glVertexFlag, ownCount, &seg.v1);
    const bool endOwn = mapVertex(endStored, layout.glVertexFlag, ownCount, &seg.v2);
    seg.lineDef = lineDef;
    // A side past 255 stays 255, neither front nor back, for the
    // integrity check to see.
    seg.side = static_cast<uint8_t>(side > 0xFFu ? 0xFFu : side);
    seg.partner = partner;
    if (!startOwn) reportOwnVertex(i, "start", startStored, ownCount, &errors);
    if (!endOwn) reportOwnVertex(i, "end", endStored, ownCount, &errors);
  }
}

// V1 to V3 nodes are DOOM's NODES records; V5 ones widen the two children
// to u32s.  `count` records of nodeSize bytes are read from the start.
void decodeNodes(ByteSpan bytes, size_t nodeSize, size_t count, std::vector<TreeNode>* out,
                 std::vector<NodeBoxes>* boxes) {
  if (nodeSize == kNodeSize) {
    readVanillaNodes(bytes.first(count * kNodeSize), out, boxes);
    return;
  }
  out->resize(count);
  boxes->resize(count);
  TreeNode* nodes = out->data();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = bytes.data() + nodeSize * i;
    TreeNode& node = nodes[i];
    node.x = fixedFromInt(readI16(record));
    node.y = fixedFromInt(readI16(record + 2));
    node.dx = fixedFromInt(readI16(record + 4));
    node.dy = fixedFromInt(readI16(record + 6));
    decodeNodeBoxes(record + kNodeBoxesAt, &(*boxes)[i]);
    for (int side = 0; side < 2; ++side) {
      const uint32_t child = readU32(record + kNodeChildAt + 4 * side);
      node.child[side] = Child{child & 0x7FFFFFFFu, (child & 0x80000000u) != 0};
    }
  }
}

void checkSubsectors(const std::vector<TreeSubsector>& subsectors, size_t segCount,
                     Findings* findings) {
  RecordErrors errors(findings, kGlSsectName);
  for (size_t i = 0; i < subsectors.size(); ++i) {
    const TreeSubsector& subsector = subsectors[i];
    const uint64_t end = uint64_t{subsector.firstSeg} + subsector.segCount;
    if (subsector.segCount == 0) {
      errors.add("subsector " + std::to_string(i) + ": no segs (count 0)");
    } else if (end > segCount) {
      errors.add("subsector " + std::to_string(i) + ": segs " +
                 std::to_string(subsector.firstSeg) + ".." + std::to_string(end - 1) +
                 " run past the " + std::to_string(segCount) + " segs");
    }
  }
}

bool allPresent(const LevelData& level, Findings* findings) {
  const struct {
    const LumpData* lump;
    const char* name;
  } lumps[] = {{&level.glVert, kGlVertName},
               {&level.glSegs, kGlSegsName},
               {&level.glSsect, kGlSsectName},
               {&level.glNodes, kGlNodesName}};
  bool all = true;
  for (const auto& entry : lumps) {
    if (!entry.lump->present) {
      addError(findings, std::string(entry.name) + ": missing");
      all = false;
    }
  }
  return all;
}

ReadOutcome decodeGlTree(const LevelData& level, Tree* tree, Findings* findings) {
  if (!allPresent(level, findings)) return ReadOutcome::Invalid;
  tree->lumpBytes = uint64_t{level.glVert.bytes.size()} + level.glSegs.bytes.size() +
                    level.glSsect.bytes.size() + level.glNodes.bytes.size();

  const Layout* layout = nullptr;
  bool unsupported = false;
  if (!pickLayout(level, &layout, &unsupported, findings)) {
    return unsupported ? ReadOutcome::Unsupported : ReadOutcome::Invalid;
  }

  // GL_SSECT first: its subsectors tell zdbsp's V5 shape from glbsp's.
  ByteSpan ssect;
  if (!recordBytes(level.glSsect, kGlSsectName, layout->ssectSignature, layout->ssectSize,
                   layout->version, &ssect, findings)) {
    return ReadOutcome::Invalid;
  }
  decodeSubsectors(ssect, layout->ssectSize, &tree->subsectors);
  if (layout == &kV5 && isZdbspShape(level, tree->subsectors)) layout = &kV5Zdbsp;
  tree->format = layout->format;

  ByteSpan vert, segs, nodes;
  const size_t vertexSize = layout->integerVertices ? 4 : 8;
  const bool vertOk = recordBytes(level.glVert, kGlVertName, layout->vertSignature, vertexSize,
                                  layout->version, &vert, findings);
  const bool segsOk = recordBytes(level.glSegs, kGlSegsName, layout->segsSignature,
                                  layout->segSize, layout->version, &segs, findings);
  const bool nodesOk = recordBytes(level.glNodes, kGlNodesName, 0, layout->nodeStride,
                                   layout->version, &nodes, findings);
  if (!vertOk || !segsOk || !nodesOk) return ReadOutcome::Invalid;

  const uint64_t ownCount = level.ownVertices.size();
  const uint64_t glCount = vert.size() / vertexSize;
  if (ownCount + glCount > 0xFFFFFFFFu) {
    addError(findings, "GL_VERT: " + std::to_string(glCount) + " GL vertices and " +
                           std::to_string(ownCount) + " level vertices pass 2^32 - 1");
    return ReadOutcome::Invalid;
  }
  tree->ownVertexCount = static_cast<uint32_t>(ownCount);
  tree->vertices.resize(ownCount + glCount);
  std::copy(level.ownVertices.begin(), level.ownVertices.end(), tree->vertices.begin());
  decodeVertices(vert, layout->integerVertices, tree->vertices.data() + ownCount);

  const size_t errorsBefore = findings->size();
  decodeSegs(segs, *layout, tree->ownVertexCount, &tree->segs, findings);
  decodeNodes(nodes, layout->nodeSize, nodes.size() / layout->nodeStride, &tree->nodes, &tree->boxes);
  checkSubsectors(tree->subsectors, tree->segs.size(), findings);
  return findings->size() == errorsBefore ? ReadOutcome::Ok : ReadOutcome::Invalid;
}

}  // namespace

ReadOutcome readGlTree(const LevelData& level, Tree* tree, Findings* findings) {
  const ReadOutcome outcome = decodeGlTree(level, tree, findings);
  if (outcome != ReadOutcome::Ok) clearTree(tree);
  return outcome;
}

}  // namespace varnek::tree
