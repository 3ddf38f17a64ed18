#include "tree/extended_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "tree/inflate.h"

namespace varnek::tree {
namespace {

struct Signature {
  char text[5];
  TreeFormat format;
};

constexpr Signature kSignatures[] = {
    {"XNOD", TreeFormat::Xnod}, {"ZNOD", TreeFormat::Znod}, {"XGLN", TreeFormat::Xgln},
    {"ZGLN", TreeFormat::Zgln}, {"XGL2", TreeFormat::Xgl2}, {"ZGL2", TreeFormat::Zgl2},
    {"XGL3", TreeFormat::Xgl3}, {"ZGL3", TreeFormat::Zgl3},
};

// What the record layouts of one format look like.
struct Layout {
  bool compressed;
  bool gl;           // segs store v1 and partner instead of v1 and v2
  bool wideLineDef;  // u32 seg linedef (XGL2, XGL3) instead of u16
  bool fixedNodes;   // 16.16 partitions (XGL3)
};

Layout layoutOf(TreeFormat format) {
  switch (format) {
    case TreeFormat::Znod: return {true, false, false, false};
    case TreeFormat::Xgln: return {false, true, false, false};
    case TreeFormat::Zgln: return {true, true, false, false};
    case TreeFormat::Xgl2: return {false, true, true, false};
    case TreeFormat::Zgl2: return {true, true, true, false};
    case TreeFormat::Xgl3: return {false, true, true, true};
    case TreeFormat::Zgl3: return {true, true, true, true};
    default: return {false, false, false, false};  // XNOD
  }
}

// Builds the findings of one lump: every text starts "<lump>: <format>: ".
struct Reporter {
  std::string prefix;
  Findings* findings;

  ReadOutcome error(const std::string& text) const {
    findings->push_back({Severity::Error, prefix + text});
    return ReadOutcome::Invalid;
  }
  void warning(const std::string& text) const {
    findings->push_back({Severity::Warning, prefix + text});
  }
  // "617 subsectors of 4 bytes need 2468 bytes, 100 left"
  ReadOutcome overrun(uint64_t count, const char* what, uint64_t size, size_t left) const {
    return error(std::to_string(count) + " " + what + " of " + std::to_string(size) +
                 " bytes need " + std::to_string(count * size) + " bytes, " +
                 std::to_string(left) + " left");
  }
  // A section header cut off: "the seg count needs 4 bytes, 2 left"
  ReadOutcome cutHeader(const char* what, size_t need, size_t left) const {
    return error("the " + std::string(what) + " needs " + std::to_string(need) + " bytes, " +
                 std::to_string(left) + " left");
  }
};

Child childOf(uint32_t raw) { return Child{raw & 0x7FFFFFFFu, (raw & 0x80000000u) != 0}; }

// Takes `count` records of `size` bytes from the reader, after checking that they are there.
bool takeRecords(ByteReader* reader, uint32_t count, size_t size, ByteSpan* records) {
  if (!reader->holds(count, size)) return false;
  return reader->take(static_cast<size_t>(count) * size, records);
}

void decodeSegs(const Layout& layout, ByteSpan records, std::vector<TreeSeg>* segs) {
  const size_t size = layout.wideLineDef ? 13 : 11;
  const size_t count = segs->size();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = records.data() + i * size;
    TreeSeg& seg = (*segs)[i];
    seg.v1 = readU32(p);
    if (!layout.gl) {
      seg.v2 = readU32(p + 4);
      seg.lineDef = readU16(p + 8);  // as stored: a normal tree has no minisegs
      seg.side = p[10];
      seg.partner = kNoPartner;
      continue;
    }
    seg.partner = readU32(p + 4);  // 0xFFFFFFFF is kNoPartner already
    if (layout.wideLineDef) {
      seg.lineDef = readU32(p + 8);  // 0xFFFFFFFF is kNoLineDef already
      seg.side = p[12];
    } else {
      const uint16_t lineDef = readU16(p + 8);
      seg.lineDef = lineDef == 0xFFFF ? kNoLineDef : lineDef;
      seg.side = p[10];
    }
  }
}

// GL segs store no end: each subsector is a closed loop, so a seg ends where the next
// one of its subsector starts and the last one where the first starts.  The caller has
// checked that the subsectors' counts add up to the segs.
void chainEnds(const std::vector<TreeSubsector>& subsectors, std::vector<TreeSeg>* segs) {
  TreeSeg* seg = segs->data();
  for (const TreeSubsector& subsector : subsectors) {
    if (subsector.segCount == 0) continue;
    TreeSeg* first = seg + subsector.firstSeg;
    TreeSeg* last = first + (subsector.segCount - 1);
    for (TreeSeg* s = first; s != last; ++s) s->v2 = (s + 1)->v1;
    last->v2 = first->v1;
  }
}

void decodeNodes(const Layout& layout, ByteSpan records, std::vector<TreeNode>* nodes,
                 std::vector<NodeBoxes>* boxes) {
  const size_t size = layout.fixedNodes ? 40 : 32;
  const size_t count = nodes->size();
  boxes->resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = records.data() + i * size;
    TreeNode& node = (*nodes)[i];
    if (layout.fixedNodes) {
      node.x = static_cast<Fixed>(readU32(p));
      node.y = static_cast<Fixed>(readU32(p + 4));
      node.dx = static_cast<Fixed>(readU32(p + 8));
      node.dy = static_cast<Fixed>(readU32(p + 12));
      p += 16;
    } else {
      node.x = fixedFromInt(readI16(p));
      node.y = fixedFromInt(readI16(p + 2));
      node.dx = fixedFromInt(readI16(p + 4));
      node.dy = fixedFromInt(readI16(p + 6));
      p += 8;
    }
    decodeNodeBoxes(p, &(*boxes)[i]);
    node.child[0] = childOf(readU32(p + 16));
    node.child[1] = childOf(readU32(p + 20));
  }
}

}  // namespace

std::optional<TreeFormat> extendedFormatOf(ByteSpan lump) {
  if (lump.size() < 4) return std::nullopt;
  for (const Signature& signature : kSignatures) {
    if (std::memcmp(lump.data(), signature.text, 4) == 0) return signature.format;
  }
  return std::nullopt;
}

namespace {

// Bytes inflated past the tree's end to tell a few bytes of padding (told
// exactly, as in an uncompressed lump) from a stream that goes on.
constexpr size_t kTrailingMargin = 4096;

// The size of a section of `count` records of `size` bytes, or more than any
// stream may inflate to.
uint64_t sectionBytes(uint32_t count, size_t size) { return uint64_t{count} * size; }

// Inflates a compressed tree's body into `out` as far as the tree's own
// counts reach, read section by section as they come, plus kTrailingMargin:
// junk the stream holds past the tree costs neither memory nor time.  A
// body that ends early is left for the decoder to name the section it
// cuts.  False, with an error, when the stream is damaged or passes the
// limit for its size.
bool inflateTree(ByteSpan compressed, const Layout& layout, const Reporter& report, std::vector<uint8_t>* out) {
  const size_t limit = inflateLimitFor(compressed.size());
  PartialInflater inflater(compressed, limit, out);
  const size_t sectionRecords[] = {8, 4, layout.wideLineDef ? size_t{13} : size_t{11},
                                   layout.fixedNodes ? size_t{40} : size_t{32}};
  // The vertex header holds two counts, the first of them no records here.
  uint64_t need = 4;
  bool reachable = true;
  InflateStatus status = InflateStatus::Ok;
  for (size_t section = 0; section < 4 && status == InflateStatus::Ok; ++section) {
    need += 4;
    status = inflater.fill(static_cast<size_t>(need));
    if (status != InflateStatus::Ok || out->size() < need) {
      reachable = false;
      break;
    }
    const uint32_t count = readU32(out->data() + need - 4);
    need += sectionBytes(count, sectionRecords[section]);
    if (need > limit) break;  // the fill below says so
  }
  if (status == InflateStatus::Ok && reachable) {
    status = inflater.fill(static_cast<size_t>(std::min<uint64_t>(need + kTrailingMargin, limit + uint64_t{1})));
  }
  switch (status) {
    case InflateStatus::Ok: break;
    case InflateStatus::TooLarge:
      report.error("the zlib stream inflates to more than " + std::to_string(limit) + " bytes");
      return false;
    case InflateStatus::Damaged: report.error("the zlib stream is damaged"); return false;
  }
  if (!inflater.ended()) {
    if (reachable && out->size() >= need) {
      report.warning("the zlib stream goes on past the nodes; it was inflated no further");
      out->resize(static_cast<size_t>(need));
    }
  } else if (inflater.trailingBytes() != 0) {
    report.warning(std::to_string(inflater.trailingBytes()) + " bytes follow the end of the zlib stream");
  }
  return true;
}

// The last compressed body a thread inflated, and what came of it.  Levels
// may share one lump (a hostile WAD points fifteen directory entries at one
// stream): each thread inflates it once, not once per level, and holds one
// inflated lump at a time whatever the number of levels.
struct InflatedLump {
  bool valid = false;
  TreeFormat format = TreeFormat::Znod;
  std::vector<uint8_t> compressed;
  bool ok = false;
  std::vector<uint8_t> bytes;
  Findings findings;  // without the lump's name, added on each use
};

const InflatedLump& inflateOnce(ByteSpan body, TreeFormat format, const Reporter& report) {
  thread_local InflatedLump last;
  const bool same = last.valid && last.format == format && last.compressed.size() == body.size() &&
                    std::equal(body.begin(), body.end(), last.compressed.begin());
  if (!same) {
    last.valid = false;
    last.format = format;
    last.compressed.assign(body.begin(), body.end());
    last.findings.clear();
    const Reporter quiet{std::string(), &last.findings};
    last.ok = inflateTree(body, layoutOf(format), quiet, &last.bytes);
    if (!last.ok) last.bytes.clear();
    last.valid = true;
  }
  for (const Finding& finding : last.findings) {
    report.findings->push_back({finding.severity, report.prefix + finding.message});
  }
  return last;
}

ReadOutcome decodeExtendedTree(const char* lumpName, ByteSpan lump, const LevelData& level,
                               Tree* tree, Findings* findings) {
  const std::optional<TreeFormat> format = extendedFormatOf(lump);
  if (!format) {
    findings->push_back(
        {Severity::Error, std::string(lumpName) + ": no extended-node signature"});
    return ReadOutcome::Invalid;
  }
  const Reporter report{std::string(lumpName) + ": " + formatName(*format) + ": ", findings};
  const Layout layout = layoutOf(*format);
  tree->format = *format;
  tree->lumpBytes = lump.size();

  ByteSpan body = lump.subspan(4);
  if (layout.compressed) {
    const InflatedLump& inflated = inflateOnce(body, *format, report);
    if (!inflated.ok) return ReadOutcome::Invalid;
    body = ByteSpan(inflated.bytes.data(), inflated.bytes.size());
  }
  ByteReader reader(body);

  // Vertices: the level's own first, then those the builder added.
  uint32_t orgVerts = 0, newVerts = 0;
  if (!reader.holds(2, 4)) return report.cutHeader("vertex header", 8, reader.remaining());
  reader.u32(&orgVerts);
  reader.u32(&newVerts);
  if (orgVerts > level.ownVertices.size()) {
    return report.error("orgVerts " + std::to_string(orgVerts) + " exceeds the level's " +
                        std::to_string(level.ownVertices.size()) + " vertices");
  }
  ByteSpan vertexBytes;
  if (!takeRecords(&reader, newVerts, 8, &vertexBytes)) {
    return report.overrun(newVerts, "new vertices", 8, reader.remaining());
  }
  tree->vertices.resize(static_cast<size_t>(orgVerts) + newVerts);
  std::copy(level.ownVertices.begin(), level.ownVertices.begin() + orgVerts,
            tree->vertices.begin());
  for (size_t i = 0; i < newVerts; ++i) {
    const uint8_t* p = vertexBytes.data() + i * 8;
    tree->vertices[orgVerts + i] =
        TreeVertex{static_cast<Fixed>(readU32(p)), static_cast<Fixed>(readU32(p + 4))};
  }
  tree->ownVertexCount = orgVerts;

  // Subsectors: counts only; each owns the segs after those of the ones before it.
  uint32_t subsectorCount = 0;
  if (!reader.u32(&subsectorCount)) {
    return report.cutHeader("subsector count", 4, reader.remaining());
  }
  ByteSpan subsectorBytes;
  if (!takeRecords(&reader, subsectorCount, 4, &subsectorBytes)) {
    return report.overrun(subsectorCount, "subsectors", 4, reader.remaining());
  }
  tree->subsectors.resize(subsectorCount);
  uint64_t segSum = 0;  // 2^32 counts of 2^32 - 1 fit in 64 bits
  for (size_t i = 0; i < subsectorCount; ++i) {
    const uint32_t count = readU32(subsectorBytes.data() + i * 4);
    tree->subsectors[i] = TreeSubsector{static_cast<uint32_t>(segSum), count};
    segSum += count;
  }

  uint32_t segCount = 0;
  if (!reader.u32(&segCount)) return report.cutHeader("seg count", 4, reader.remaining());
  const size_t segBytes = layout.wideLineDef ? 13 : 11;
  ByteSpan segRecords;
  if (!takeRecords(&reader, segCount, segBytes, &segRecords)) {
    return report.overrun(segCount, "segs", segBytes, reader.remaining());
  }
  if (segSum != segCount) {
    return report.error("subsector seg counts add up to " + std::to_string(segSum) +
                        ", the segs number " + std::to_string(segCount));
  }
  tree->segs.resize(segCount);
  decodeSegs(layout, segRecords, &tree->segs);
  if (layout.gl) chainEnds(tree->subsectors, &tree->segs);

  uint32_t nodeCount = 0;
  if (!reader.u32(&nodeCount)) return report.cutHeader("node count", 4, reader.remaining());
  const size_t nodeBytes = layout.fixedNodes ? 40 : 32;
  ByteSpan nodeRecords;
  if (!takeRecords(&reader, nodeCount, nodeBytes, &nodeRecords)) {
    return report.overrun(nodeCount, "nodes", nodeBytes, reader.remaining());
  }
  tree->nodes.resize(nodeCount);
  decodeNodes(layout, nodeRecords, &tree->nodes, &tree->boxes);

  if (!reader.atEnd()) {
    report.warning(std::to_string(reader.remaining()) + " bytes follow the nodes");
  }
  return ReadOutcome::Ok;
}

}  // namespace

ReadOutcome readExtendedTree(const char* lumpName, ByteSpan lump, const LevelData& level,
                             Tree* tree, Findings* findings) {
  const ReadOutcome outcome = decodeExtendedTree(lumpName, lump, level, tree, findings);
  if (outcome != ReadOutcome::Ok) clearTree(tree);
  return outcome;
}

}  // namespace varnek::tree
