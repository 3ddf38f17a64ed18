/*
 * Encodes sample trees into level lumps, loads them back through loadTree and compares status,
 * findings and tree. One table covers where each kind of tree may live and how a load fails. The
 * other tests check that a Tree used again keeps nothing of its last load, and that an open chain
 * of segs stays a warning. The two sample trees at namespace scope are shared, so a case that
 * needs a broken one changes a copy.
 */
#include "tree/load_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/gl_encoders.h"
#include "testing/node_encoders.h"

namespace varnek::tree {
namespace {

using testing::Bytes;

// Present even when `bytes` is empty; the loader reports an empty lump and an absent one
// differently.
LumpData lump(Bytes bytes) { return LumpData{true, std::move(bytes)}; }
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A level whose own vertices are the first ownVertexCount of `tree`, with
// 1000 lines (sampleTree's linedefs are below that).
LevelData levelOf(const Tree& tree) {
  LevelData level;
  level.name = "MAP01";
  // Only the level's own vertices go in. Vertices added by a node builder have to come from the
  // encoded lumps.
  level.ownVertices.assign(tree.vertices.begin(), tree.vertices.begin() + tree.ownVertexCount);
  level.lineCount = 1000;
  return level;
}

// No new vertices, because vanilla SEGS, SSECTORS and NODES have no place to store them and
// levelOf would leave them out.
const Tree kNormal = testing::sampleTree({.subsectors = 9, .newVertices = 0, .gl = false});
const Tree kGl = testing::sampleTree({.subsectors = 7, .gl = true, .seed = 3});

// A sound level to start from: the failing cases each spoil one lump of it, so that lump alone
// explains the result.
LevelData vanillaLevel() {
  LevelData level = levelOf(kNormal);
  level.segs = lump(testing::encodeVanillaSegs(kNormal));
  level.ssectors = lump(testing::encodeVanillaSubsectors(kNormal));
  level.nodes = lump(testing::encodeVanillaNodes(kNormal));
  return level;
}

struct Case {
  const char* what;
  std::function<LevelData()> level;
  TreeKind kind;
  LoadStatus status;
  TreeFormat format;    // when Ok
  const Tree* expected;  // when Ok: the tree it must decode to
  // An empty string leaves the message unchecked; it does not require that there are no findings.
  std::string finding;  // the first finding, or "" for none
};

TEST(LoadTree, ReadsTheTreeOfTheKindAskedFor) {
  const Case cases[] = {
      {"vanilla", vanillaLevel, TreeKind::Normal, LoadStatus::Ok, TreeFormat::Vanilla, &kNormal, ""},
      {"XNOD in NODES",
       [] {
         LevelData level = levelOf(kNormal);
         level.nodes = lump(testing::encodeExtended(kNormal, TreeFormat::Xnod));
         // SEGS and SSECTORS are present but empty, since an XNOD stream carries its own segs and
         // subsectors.
         level.segs = lump({});
         level.ssectors = lump({});
         return level;
       },
       TreeKind::Normal, LoadStatus::Ok, TreeFormat::Xnod, nullptr, ""},
      {"empty NODES",
       [] {
         LevelData level = vanillaLevel();
         // The lump stays present, so this gets past the test for a missing NODES and stops at the
         // one for an empty NODES.
         level.nodes.bytes.clear();
         return level;
       },
       TreeKind::Normal, LoadStatus::Missing, TreeFormat::Vanilla, nullptr,
       "no normal tree: NODES is empty"},
      {"no NODES",
       [] {
         LevelData level = vanillaLevel();
         level.nodes = LumpData{};
         return level;
       },
       TreeKind::Normal, LoadStatus::Missing, TreeFormat::Vanilla, nullptr,
       "no normal tree: there is no NODES lump"},
      {"xNd4",
       [] {
         LevelData level = vanillaLevel();
         // The loader looks for this signature before it tries the extended and vanilla readers,
         // so the sound SEGS and SSECTORS beside it play no part.
         level.nodes = lump(text("xNd4\0\0\0\0"));
         return level;
       },
       TreeKind::Normal, LoadStatus::Unsupported, TreeFormat::Vanilla, nullptr,
       "NODES: signature xNd4 is not supported"},
      {"a vanilla tree that fails the integrity check",
       [] {
         Tree broken = kNormal;
         // Nine subsectors make eight nodes, so the last one, the root, is node 7. Subsector 500
         // still fits the child field, so the bytes decode and it is the check of the whole tree
         // that objects.
         broken.nodes.back().child[0] = {500, true};
         LevelData level = vanillaLevel();
         level.nodes = lump(testing::encodeVanillaNodes(broken));
         return level;
       },
       TreeKind::Normal, LoadStatus::Invalid, TreeFormat::Vanilla, nullptr,
       "node 7: child 0 is subsector 500, but there are 9 subsectors"},
      {"a vanilla tree the reader refuses",
       [] {
         LevelData level = vanillaLevel();
         // One byte more and NODES is no longer a whole number of 28-byte records.
         level.nodes.bytes.push_back(0);
         return level;
       },
       TreeKind::Normal, LoadStatus::Invalid, TreeFormat::Vanilla, nullptr, ""},
      {"no GL tree in a vanilla level", vanillaLevel, TreeKind::Gl, LoadStatus::Missing,
       TreeFormat::Vanilla, nullptr, "no GL tree: neither SSECTORS nor GL_ lumps hold one"},
      {"XGLN in SSECTORS",
       [] {
         LevelData level = levelOf(kGl);
         level.ssectors = lump(testing::encodeExtended(kGl, TreeFormat::Xgln));
         // A sound normal tree lies beside the GL one, with 9 subsectors against 7, so a load that
         // took the wrong lump would show in the comparison.
         level.nodes = lump(testing::encodeExtended(kNormal, TreeFormat::Xnod));
         return level;
       },
       TreeKind::Gl, LoadStatus::Ok, TreeFormat::Xgln, &kGl, ""},
      {"GL_ lumps beside a vanilla tree",
       [] {
         const testing::GlLumps gl = testing::encodeGlTree(kGl, {.version = testing::GlVersion::V5});
         LevelData level = testing::glLevel(kGl, gl, 1000);
         level.nodes = lump(testing::encodeVanillaNodes(kNormal));
         // The loader looks into SSECTORS for a GL signature first; a vanilla lump has none, which
         // sends it on to the GL_ lumps.
         level.ssectors = lump(testing::encodeVanillaSubsectors(kNormal));
         return level;
       },
       TreeKind::Gl, LoadStatus::Ok, TreeFormat::GlV5, nullptr, ""},
      {"UDMF: ZNODES",
       [] {
         LevelData level = levelOf(kGl);
         level.udmf = true;
         level.znodes = lump(testing::encodeExtended(kGl, TreeFormat::Zgl3));
         return level;
       },
       TreeKind::Gl, LoadStatus::Ok, TreeFormat::Zgl3, &kGl, ""},
      {"a GL stream in NODES is no tree",
       [] {
         LevelData level = levelOf(kGl);
         // The stream itself is sound. It is refused for the lump it sits in, before any reader
         // decodes it.
         level.nodes = lump(testing::encodeExtended(kGl, TreeFormat::Zgln));
         return level;
       },
       TreeKind::Normal, LoadStatus::Invalid, TreeFormat::Vanilla, nullptr,
       "NODES: ZGLN is a GL tree, which engines do not read from NODES (only XNOD or ZNOD)"},
      {"a normal stream in ZNODES is no tree",
       [] {
         LevelData level = levelOf(kNormal);
         level.udmf = true;
         level.znodes = lump(testing::encodeExtended(kNormal, TreeFormat::Xnod));
         return level;
       },
       TreeKind::Gl, LoadStatus::Invalid, TreeFormat::Vanilla, nullptr,
       "ZNODES: XNOD is a normal tree, which engines do not read from ZNODES (only a GL form)"},
      {"UDMF: no normal tree",
       [] {
         LevelData level = levelOf(kGl);
         level.udmf = true;
         // A good GL tree is there, yet asking for the normal one must report it missing and not
         // hand over the other.
         level.znodes = lump(testing::encodeExtended(kGl, TreeFormat::Xgln));
         return level;
       },
       TreeKind::Normal, LoadStatus::Missing, TreeFormat::Vanilla, nullptr,
       "no normal tree: a UDMF level holds only the GL tree in ZNODES (use --tree=gl)"},
      {"UDMF: no ZNODES",
       [] {
         LevelData level = levelOf(kGl);
         level.udmf = true;
         return level;
       },
       TreeKind::Gl, LoadStatus::Missing, TreeFormat::Vanilla, nullptr,
       "no GL tree: the UDMF level has no ZNODES lump"},
      {"UDMF: a miniseg is fine, a linedef past the lines is not",
       [] {
         LevelData level = levelOf(kGl);
         level.udmf = true;
         // Only linedef 0 exists now, so segs of the sample tree that name later lines are damage,
         // though the stream is well formed.
         level.lineCount = 1;
         level.znodes = lump(testing::encodeExtended(kGl, TreeFormat::Xgln));
         return level;
       },
       TreeKind::Gl, LoadStatus::Invalid, TreeFormat::Vanilla, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoadedTree loaded = loadTree(c.level(), c.kind);
    EXPECT_EQ(loaded.status, c.status);
    if (c.status == LoadStatus::Ok) {
      EXPECT_EQ(loaded.tree.format, c.format);
      EXPECT_FALSE(hasError(loaded.findings));
      // Cases without an expected tree rely on this to catch an Ok load that decoded nothing.
      EXPECT_FALSE(loaded.tree.nodes.empty());
    } else {
      ASSERT_FALSE(loaded.findings.empty());
      EXPECT_TRUE(hasError(loaded.findings));
    }
    if (c.status == LoadStatus::Missing || c.status == LoadStatus::Unsupported) {
      // A second finding would mean the load went on after it had found no readable tree.
      EXPECT_EQ(loaded.findings.size(), 1u);
    }
    if (!c.finding.empty()) {
      ASSERT_FALSE(loaded.findings.empty());
      EXPECT_EQ(loaded.findings[0].message, c.finding);
    }
    if (c.expected != nullptr) {
      Tree decoded = loaded.tree;
      // Both fields tell how the tree was stored, so they are made equal in a copy and the
      // comparison rests on the records.
      decoded.lumpBytes = c.expected->lumpBytes;
      decoded.format = c.expected->format;  // checked above
      EXPECT_EQ(testing::treeDifference(decoded, *c.expected), "");
    }
  }
}

TEST(LoadTree, OneTreeReusedLoadsAsFreshOnes) {
  // Levels that grow, shrink, fail and change format, all through one
  // Tree: each load must give what a fresh one gives.
  const Tree big = testing::sampleTree({.subsectors = 40, .ownVertices = 60, .newVertices = 0});
  const Tree small = testing::sampleTree({.subsectors = 2, .ownVertices = 5, .newVertices = 0, .seed = 7});
  const Tree bigGl = testing::sampleTree({.subsectors = 30, .gl = true, .seed = 5});
  auto vanilla = [](const Tree& tree) {
    LevelData level = levelOf(tree);
    level.segs = lump(testing::encodeVanillaSegs(tree));
    level.ssectors = lump(testing::encodeVanillaSubsectors(tree));
    level.nodes = lump(testing::encodeVanillaNodes(tree));
    return level;
  };
  auto extended = [](const Tree& tree, TreeFormat format) {
    LevelData level = levelOf(tree);
    level.nodes = lump(testing::encodeExtended(tree, format));
    return level;
  };
  LevelData damaged = vanilla(big);
  // One byte short, NODES does not divide into whole records, so the load fails in the reader.
  damaged.nodes.bytes.pop_back();
  LevelData badChild = vanilla(small);
  badChild.nodes.bytes[24] = 1;  // the root's right child: node 1, which is not there
  // This is the high byte of the child number. Zero keeps the 0x8000 bit clear, which would
  // otherwise make it subsector 1, and that one exists. Two subsectors have a single node, node 0,
  // so node 1 is out of range.
  badChild.nodes.bytes[25] = 0;
  // The order matters: a small tree follows a big one, sound levels follow failed ones, and the
  // vanilla and extended readers alternate. The empty level comes last, when the Tree is full from
  // the big one, and must leave it cleared.
  const LevelData levels[] = {vanilla(big),      vanilla(small), extended(bigGl, TreeFormat::Xnod),
                              damaged,           vanilla(small), extended(small, TreeFormat::Znod),
                              badChild,          vanilla(big),   LevelData{}};
  Tree reused = bigGl;  // holding records, partners and all, to begin with
  for (const LevelData& level : levels) {
    const LoadedTree fresh = loadTree(level, TreeKind::Normal);
    // A finding from before the load must survive it, as loadTree appends. Hence the one extra in
    // the count and the shift by one in the indexes below.
    Findings findings{{Severity::Warning, "before"}};
    EXPECT_EQ(loadTree(level, TreeKind::Normal, &reused, &findings), fresh.status);
    ASSERT_EQ(findings.size(), fresh.findings.size() + 1);
    for (size_t k = 0; k < fresh.findings.size(); ++k) {
      EXPECT_EQ(findings[k + 1].message, fresh.findings[k].message);
    }
    // Compared after failed loads as well, where records left from the level before would show.
    EXPECT_EQ(testing::treeDifference(reused, fresh.tree), "");
    EXPECT_EQ(reused.format, fresh.tree.format);
    EXPECT_EQ(reused.lumpBytes, fresh.tree.lumpBytes);
  }
}

TEST(LoadTree, AnOpenGlChainIsAWarningOnly) {
  // V3 stores both ends of a seg, so a chain can be broken in the bytes, as
  // glbsp writes some (freedoom2 MAP20).
  Tree broken = kGl;
  for (TreeSeg& seg : broken.segs) seg.partner = kNoPartner;  // sampleTree's do not mirror
  // The point goes after the existing vertices, so their indexes stay valid, and both coordinates
  // are within the range of 16.16 fixed point.
  broken.vertices.push_back({fixedFromInt(30000), fixedFromInt(-30000)});
  // The first seg of subsector 0 now ends at the far point while the seg after it still starts
  // where it did, which opens the chain.
  broken.segs[broken.subsectors[0].firstSeg].v2 = static_cast<uint32_t>(broken.vertices.size() - 1);
  const testing::GlLumps lumps = testing::encodeGlTree(broken, {.version = testing::GlVersion::V3});
  const LoadedTree loaded = loadTree(testing::glLevel(broken, lumps, 1000), TreeKind::Gl);
  // Only findings of severity Error make a decoded tree Invalid.
  EXPECT_EQ(loaded.status, LoadStatus::Ok);
  ASSERT_EQ(loaded.findings.size(), 1u);
  EXPECT_EQ(loaded.findings[0].severity, Severity::Warning);
  // Searched for and not compared whole, so the wording around this part may change.
  EXPECT_NE(loaded.findings[0].message.find("subsector 0: its segs do not close: seg 0 ends at (30000, -30000)"),
            std::string::npos)
      << loaded.findings[0].message;
}

}  // namespace
}  // namespace varnek::tree
