/*
 * Builds small WADs in memory, writes them to a temporary directory, opens them as one set and
 * checks which levels indexLevels finds and which lumps it gives each. A table of cases covers the
 * merging rules: every resulting LevelList is flattened by describe into one string per level and
 * compared with the expected strings and warning count. Further tests look levels up by name and
 * pass single LevelRefs to readLevelData, checking bytes, geometry and findings. The last two run
 * real node builders and skip themselves where the programs or the game data are not installed. In
 * each test the WadSet is declared before the LevelList, whose LevelRefs point into it.
 */
#include "tree/level_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/udmf_writer.h"
#include "testing/wad_builder.h"
#include "tree/load_tree.h"
#ifndef _WIN32
#include <cstdlib>
#include <filesystem>

#include "testing/run_process.h"
#endif

namespace varnek::tree {
namespace {

using testing::Bytes;
using testing::TempDir;
using testing::WadBuilder;

// Takes the characters without a terminating zero, so text("XGLN") is exactly four bytes and can
// be compared with a lump's contents.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Appends to `wad` in place, so successive calls lay levels one behind the other. The lumps are
// left empty: the index goes by names and their order, not by what the lumps hold. BEHAVIOR comes
// last and marks the level as one of the Hexen format.
WadBuilder& binaryLevel(WadBuilder& wad, std::string_view name, bool hexen = false) {
  wad.lump(name);
  for (const char* lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS",
                           "NODES", "SECTORS", "REJECT", "BLOCKMAP"}) {
    wad.lump(lump);
  }
  if (hexen) wad.lump("BEHAVIOR");
  return wad;
}

// The marker's text matters: an empty marker may carry a cut name, one with text may not. All five
// GL lumps are written, so a group that reaches its level complete shows up as "x5" in describe.
WadBuilder& glLumps(WadBuilder& wad, std::string_view marker, std::string_view markerText = "") {
  wad.lump(marker, text(markerText));
  for (const char* lump : {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES", "GL_PVS"}) wad.lump(lump);
  return wad;
}

// Indexed by the value of LumpRole, so the order must follow the enum. The two nulls stand at
// Marker and GlMarker, whose names differ from level to level; describe skips the name check for
// them. A role added to the enum needs its entry at the same place here.
const char* const kRoleNames[kLumpRoleCount] = {
    nullptr,    "THINGS",  "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",     "SSECTORS",
    "NODES",    "SECTORS", "REJECT",   "BLOCKMAP", "BEHAVIOR", "TEXTMAP",  "ZNODES",
    nullptr,    "GL_VERT", "GL_SEGS",  "GL_SSECT", "GL_NODES", "GL_PVS"};

// One line per level: its name and the WAD of its marker, "udmf", the tree
// lumps it holds, and the WAD and marker of its GL lumps.  Every role's entry
// is checked to carry the role's name.
std::vector<std::string> describe(const LevelList& levels, const WadSet& set) {
  // Compares pointers, so the result is the WAD's place in the set, as in "@1" for the second one.
  // A pointer that is not in the set, null included, gives "?", which makes the comparison of
  // strings fail rather than the helper.
  auto wadIndex = [&](const WadFile* wad) {
    for (size_t i = 0; i < set.wads.size(); ++i) {
      if (set.wads[i].get() == wad) return std::to_string(i);
    }
    return std::string("?");
  };
  std::vector<std::string> lines;
  for (const LevelRef& level : levels) {
    std::string line = level.name + "@" + wadIndex(level.lump(LumpRole::Marker).wad);
    if (level.udmf) line += " udmf";
    for (size_t role = 0; role < kLumpRoleCount; ++role) {
      const LumpRef& ref = level.lumps[role];
      if (!ref.present()) continue;
      // The entry is looked up in the very WAD it is paired with, to check that the two halves of
      // the LumpRef belong together.
      EXPECT_TRUE(ref.wad->positionOf(ref.entry).has_value()) << level.name << " role " << role;
      if (kRoleNames[role] != nullptr) {
        // A directory name of eight characters, such as LINEDEFS, fills its field and has no
        // terminating zero, so the length is bounded by 8.
        EXPECT_EQ(std::string(ref.entry->name, strnlen(ref.entry->name, 8)), kRoleNames[role]);
      }
    }
    // The order of this list, not of the directory, fixes the order in the string: a UDMF level
    // reads "BEHAVIOR TEXTMAP ZNODES" although its TEXTMAP lump comes first.
    for (LumpRole role : {LumpRole::Nodes, LumpRole::Behavior, LumpRole::TextMap, LumpRole::ZNodes}) {
      if (level.lump(role).present()) line += std::string(" ") + kRoleNames[static_cast<size_t>(role)];
    }
    const LumpRef& gl = level.lump(LumpRole::GlMarker);
    if (gl.present()) {
      int count = 0;
      for (LumpRole role : {LumpRole::GlVert, LumpRole::GlSegs, LumpRole::GlSsect,
                            LumpRole::GlNodes, LumpRole::GlPvs}) {
        // Adds 1 only for a lump from the same WAD as the GL marker. A level left with GL lumps
        // from two WADs would therefore show fewer than five.
        count += level.lump(role).present() && level.lump(role).wad == gl.wad;
      }
      line += " " + std::string(gl.entry->name, strnlen(gl.entry->name, 8)) + "@" +
              wadIndex(gl.wad) + "x" + std::to_string(count);
    }
    lines.push_back(line);
  }
  return lines;
}

// One set and what indexing it must give: `wads` in the order they are joined, `levels` as
// describe's strings in level order, and the number of warnings from indexing. `what` names the
// case in failure messages.
struct IndexCase {
  const char* what;
  std::vector<WadBuilder> wads;
  std::vector<std::string> levels;
  size_t warnings;
};

std::vector<IndexCase> indexCases() {
  std::vector<IndexCase> cases;
  {
    WadBuilder a;
    // PLAYPAL and DEMO1 are each followed by a level's marker, not by a level lump, so neither
    // becomes a level. The lower-case "start" below must come out as START.
    a.lump("PLAYPAL");
    binaryLevel(a, "E1M1");
    a.lump("DEMO1");
    binaryLevel(a, "LONGMAP1", true);
    binaryLevel(a, "start");
    cases.push_back({"binary levels of any name", {a},
                     {"E1M1@0 NODES", "LONGMAP1@0 NODES BEHAVIOR", "START@0 NODES"}, 0});
  }
  {
    WadBuilder a;
    // DIALOGUE has no role, yet inside a UDMF level it costs no warning. MAP02 directly behind
    // ENDMAP shows that the first level stops there.
    a.lump("MAP01").lump("TEXTMAP").lump("DIALOGUE").lump("BEHAVIOR").lump("ZNODES").lump("ENDMAP");
    binaryLevel(a, "MAP02");
    a.lump("MAP03").lump("TEXTMAP").lump("ENDMAP");
    cases.push_back({"UDMF levels end at ENDMAP", {a},
                     {"MAP01@0 udmf BEHAVIOR TEXTMAP ZNODES", "MAP02@0 NODES", "MAP03@0 udmf TEXTMAP"},
                     0});
  }
  {
    WadBuilder a;
    // MAP01 must stop at the marker of MAP02, and MAP03 at the end of the directory. Each lacks
    // its ENDMAP, which makes the two warnings.
    a.lump("MAP01").lump("TEXTMAP").lump("ZNODES");
    binaryLevel(a, "MAP02");
    a.lump("MAP03").lump("TEXTMAP").lump("ZNODES");
    cases.push_back({"UDMF levels without ENDMAP", {a},
                     {"MAP01@0 udmf TEXTMAP ZNODES", "MAP02@0 NODES", "MAP03@0 udmf TEXTMAP ZNODES"},
                     2});
  }
  {
    WadBuilder a;
    binaryLevel(a, "MAP01");
    glLumps(a, "GL_MAP01", "BUILDER=glBSP 2.24\n");
    binaryLevel(a, "LONGMAP1");
    binaryLevel(a, "OTHER");
    // This group follows OTHER but belongs to LONGMAP1, since the LEVEL= line decides, not the
    // position. The line ends in a carriage return, which must not become part of the name.
    glLumps(a, "GL_LEVEL", "LEVEL=LONGMAP1\r\nBUILDER=glBSP\n");
    binaryLevel(a, "LONGMAP2");
    binaryLevel(a, "LONGMAP3");
    // LONGM begins the names of three levels here. LONGMAP3 gets the lumps because it stands right
    // before the marker.
    glLumps(a, "GL_LONGM");
    cases.push_back({"GL markers of every kind", {a},
                     {"MAP01@0 NODES GL_MAP01@0x5", "LONGMAP1@0 NODES GL_LEVEL@0x5", "OTHER@0 NODES",
                      "LONGMAP2@0 NODES", "LONGMAP3@0 NODES GL_LONGM@0x5"},
                     0});
  }
  {
    WadBuilder a, b;
    binaryLevel(a, "MAP01");
    binaryLevel(a, "LONGMAP1");
    binaryLevel(a, "MAP02");
    // The patch names its levels in another order than the first WAD, and the result keeps the
    // first WAD's order. LEVEL= is found on the marker's second line too. GL_MAP09 has no level in
    // either WAD and gives the one warning.
    glLumps(b, "GL_MAP02");
    glLumps(b, "GL_LEVEL", "BUILDER=glBSP\nLEVEL=LONGMAP1\n");
    glLumps(b, "GL_MAP09");
    cases.push_back({"GL lumps in a patch find the earlier level", {a, b},
                     {"MAP01@0 NODES", "LONGMAP1@0 NODES GL_LEVEL@1x5", "MAP02@0 NODES GL_MAP02@1x5"},
                     1});
  }
  {
    WadBuilder a, b;
    binaryLevel(a, "LONGMAP1");
    binaryLevel(a, "LONGMAP2");
    binaryLevel(a, "OTHERMAP");
    // No level stands before this marker in its own WAD, so only the beginning of the name can
    // decide: LONGM fits two levels and is dropped with a warning, while OTHER fits OTHERMAP
    // alone.
    glLumps(b, "GL_LONGM");
    glLumps(b, "GL_OTHER");
    cases.push_back({"a cut name in a patch takes only a level it names without doubt", {a, b},
                     {"LONGMAP1@0 NODES", "LONGMAP2@0 NODES", "OTHERMAP@0 NODES GL_OTHER@1x5"}, 1});
  }
  {
    WadBuilder a, b, c;
    binaryLevel(a, "MAP01");
    glLumps(a, "GL_MAP01");
    binaryLevel(a, "MAP02");
    glLumps(a, "GL_MAP02");
    // This MAP01 has no GL lumps, and those of the first WAD must not survive beside it, so the
    // expected string has no GL part. It still keeps MAP01's first place in the list. MAP03 then
    // combines a level from the second WAD with GL lumps from the third.
    b.lump("MAP01").lump("TEXTMAP").lump("ZNODES").lump("ENDMAP");
    binaryLevel(b, "MAP03");
    glLumps(c, "GL_MAP03");
    cases.push_back({"a later level replaces the earlier one whole", {a, b, c},
                     {"MAP01@1 udmf TEXTMAP ZNODES", "MAP02@0 NODES GL_MAP02@0x5",
                      "MAP03@1 NODES GL_MAP03@2x5"},
                     0});
  }
  {
    WadBuilder a;
    binaryLevel(a, "MAP01");
    a.lump("GL_MAP01").lump("GL_VERT").lump("GL_NODES");
    // The second MAP01 wins, as its BEHAVIOR shows, and the GL group of the first goes with it.
    // One warning is for the repeated level, the other for the GL_LEVEL marker whose LEVEL= line
    // is empty.
    binaryLevel(a, "MAP01", true);
    a.lump("GL_LEVEL", text("LEVEL=\n")).lump("GL_VERT");
    cases.push_back({"a level twice in one WAD, a GL marker naming nothing", {a},
                     {"MAP01@0 NODES BEHAVIOR"}, 2});
  }
  {
    // zdbsp cuts ABCDEFGH's marker to GL_ABCDE, which names ABCDE too; the
    // position tells whose each group is.  A group that leaves out GL_PVS
    // shows which one went where.
    WadBuilder a;
    binaryLevel(a, "ABCDE");
    a.lump("GL_ABCDE").lump("GL_VERT").lump("GL_SEGS").lump("GL_SSECT").lump("GL_NODES");
    binaryLevel(a, "ABCDEFGH");
    glLumps(a, "GL_ABCDE");
    cases.push_back({"a cut marker goes to the level it follows", {a},
                     {"ABCDE@0 NODES GL_ABCDE@0x4", "ABCDEFGH@0 NODES GL_ABCDE@0x5"}, 0});
  }
  {
    WadBuilder a;
    binaryLevel(a, "ABCDEFGH");
    binaryLevel(a, "ABCDE");
    // MAP01 keeps the marker from standing right behind either candidate. ABCDE gets no preference
    // for being the exact name, since an empty marker of eight characters could equally be a cut
    // one.
    binaryLevel(a, "MAP01");
    glLumps(a, "GL_ABCDE");
    cases.push_back({"a cut marker that two levels may own goes to neither", {a},
                     {"ABCDEFGH@0 NODES", "ABCDE@0 NODES", "MAP01@0 NODES"}, 1});
  }
  {
    WadBuilder a, b;
    binaryLevel(a, "ABCDE");
    binaryLevel(a, "ABCDEFGH");
    // The text rules out a cut name, so ABCDEFGH is no candidate and the doubt of the previous
    // case does not arise. GL_ABCDX begins no level's name and gives the warning.
    glLumps(b, "GL_ABCDE", "BUILDER=glBSP 2.24\n");
    glLumps(b, "GL_LEVEL", "LEVEL=ABCDEFGH\n");
    glLumps(b, "GL_ABCDX");
    cases.push_back({"glbsp's marker with text is never cut", {a, b},
                     {"ABCDE@0 NODES GL_ABCDE@1x5", "ABCDEFGH@0 NODES GL_LEVEL@1x5"}, 1});
  }
  {
    // An unknown lump inside MAP01 neither ends it nor becomes a level.
    WadBuilder a;
    // FOO is skipped because SIDEDEFS is still to come, BAR and BAZ because SECTORS is; these
    // three match the three warnings. DEMO1 has no further lump of MAP01 behind it and ends the
    // level.
    a.lump("MAP01").lump("THINGS").lump("LINEDEFS").lump("FOO").lump("SIDEDEFS").lump("VERTEXES");
    a.lump("SEGS").lump("SSECTORS").lump("NODES").lump("BAR").lump("BAZ").lump("SECTORS");
    a.lump("DEMO1");
    binaryLevel(a, "MAP02");
    // NOTE is followed by THINGS, which MAP03 already has. So MAP03 ends before NOTE, and NOTE
    // becomes a level that owns the second THINGS and the NODES.
    a.lump("MAP03").lump("THINGS").lump("LINEDEFS").lump("NOTE").lump("THINGS").lump("NODES");
    cases.push_back({"the level window skips unknown lumps inside a level", {a},
                     {"MAP01@0 NODES", "MAP02@0 NODES", "MAP03@0", "NOTE@0 NODES"}, 3});
  }
  {
    WadBuilder a;
    binaryLevel(a, "MAP01");
    glLumps(a, "GL_MAP01");
    // Both groups have the same marker name and five lumps, so the expected string fits either.
    // The case fixes that one whole group stays and that the repeat gives one warning.
    glLumps(a, "GL_MAP01", "BUILDER=again\n");
    cases.push_back({"GL lumps twice for one level", {a}, {"MAP01@0 NODES GL_MAP01@0x5"}, 1});
  }
  return cases;
}

TEST(LevelIndex, FindsAndMergesTheLevelsOfASet) {
  for (IndexCase& c : indexCases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string spec;
    for (size_t i = 0; i < c.wads.size(); ++i) {
      // The place in the "+" list is the number describe prints after "@", and a later WAD
      // overrides an earlier one. The file names can repeat between cases because each case has
      // its own directory.
      spec += (i ? "+" : "") + dir.write("w" + std::to_string(i) + ".wad", c.wads[i]);
    }
    WadSet set;
    std::string error;
    ASSERT_TRUE(openWadSet(spec, PathSyntax::Posix, &set, &error)) << error;
    Findings warnings;
    const LevelList levels = indexLevels(set, &warnings);
    EXPECT_EQ(describe(levels, set), c.levels);
    EXPECT_EQ(warnings.size(), c.warnings);
    for (const Finding& warning : warnings) {
      EXPECT_EQ(warning.severity, Severity::Warning);
      EXPECT_NE(warning.message.find("w"), std::string::npos) << "names the WAD";
    }
  }
}

TEST(LevelIndex, FindLevelIgnoresCase) {
  TempDir dir;
  WadBuilder a;
  binaryLevel(a, "MAP01");
  binaryLevel(a, "LONGMAP1");
  WadSet set;
  std::string error;
  ASSERT_TRUE(openWadSet(dir.write("a.wad", a), PathSyntax::Posix, &set, &error));
  Findings warnings;
  const LevelList levels = indexLevels(set, &warnings);
  ASSERT_EQ(levels.size(), 2u);
  // Addresses are compared, not names: the result points into the list itself, so it lasts only as
  // long as the list does.
  EXPECT_EQ(findLevel(levels, "longmap1"), &levels[1]);
  EXPECT_EQ(findLevel(levels, "Map01"), &levels[0]);
  EXPECT_EQ(findLevel(levels, "MAP02"), nullptr);
  EXPECT_EQ(findLevel(levels, ""), nullptr);
}

// Takes x and y in turn, two bytes each. The cast keeps the bits of a negative number, so -1 is
// written as 65535. An odd count of coordinates leaves half a vertex at the end, which the next
// test uses.
Bytes vertexes(std::initializer_list<int16_t> coordinates) {
  Bytes out;
  for (int16_t c : coordinates) testing::putU16(out, static_cast<uint16_t>(c));
  return out;
}

TEST(LevelIndex, ReadsTheTreeLumpsAndTheGeometryOfABinaryLevel) {
  TempDir dir;
  WadBuilder a;
  // The contents are filler, as reading copies these lumps without interpreting them. Each has its
  // own byte value, so that lumps put into the wrong field would be noticed.
  const Bytes nodes(28, 7), segs(24, 3), ssectors(4, 1), glVert = text("gNd2abcdefgh");
  // LINEDEFS is 47 bytes: three records of 14 and 5 bytes over, so three lines and a warning.
  a.lump("MAP01").lump("THINGS", Bytes(10, 1)).lump("LINEDEFS", Bytes(14 * 3 + 5, 0));
  // Five coordinates are 10 bytes: two vertices of 4 bytes and 2 bytes over. The first vertex
  // takes both ends of the 16-bit range, to show that signs and extremes survive the change to
  // fixed point.
  a.lump("VERTEXES", vertexes({-32768, 32767, 0, -1, 5}));
  a.lump("SEGS", segs).lump("SSECTORS", ssectors).lump("NODES", nodes);
  a.lump("MAP02").lump("LINEDEFS", Bytes(16 * 3, 0)).lump("BEHAVIOR").lump("NODES");
  a.lump("GL_MAP02").lump("GL_VERT", glVert).lump("GL_NODES", Bytes(3, 9));
  WadSet set;
  std::string error;
  ASSERT_TRUE(openWadSet(dir.write("a.wad", a), PathSyntax::Posix, &set, &error));
  Findings warnings;
  const LevelList levels = indexLevels(set, &warnings);
  ASSERT_EQ(levels.size(), 2u);

  LevelData data;
  Findings findings;
  ASSERT_TRUE(readLevelData(levels[0], &data, &findings));
  EXPECT_EQ(data.name, "MAP01");
  EXPECT_FALSE(data.udmf);
  ASSERT_EQ(data.ownVertices.size(), 2u);
  EXPECT_EQ(data.ownVertices[0].x, fixedFromInt(-32768));
  EXPECT_EQ(data.ownVertices[0].y, fixedFromInt(32767));
  EXPECT_EQ(data.ownVertices[1].x, 0);
  EXPECT_EQ(data.ownVertices[1].y, fixedFromInt(-1));
  EXPECT_EQ(data.lineCount, 3u);
  EXPECT_EQ(data.nodes.bytes, nodes);
  EXPECT_EQ(data.segs.bytes, segs);
  EXPECT_EQ(data.ssectors.bytes, ssectors);
  EXPECT_TRUE(data.nodes.present && data.segs.present && data.ssectors.present);
  EXPECT_FALSE(data.glMarker.present || data.glVert.present || data.znodes.present);
  // VERTEXES and LINEDEFS are not whole records.
  EXPECT_EQ(findings.size(), 2u);

  findings.clear();
  ASSERT_TRUE(readLevelData(levels[1], &data, &findings));
  // This is what proves the record size of 16. The 48 bytes would also give three lines at 14
  // bytes each, but with 6 bytes over and so a warning.
  EXPECT_TRUE(findings.empty());
  EXPECT_EQ(data.lineCount, 3u);  // 16-byte Hexen lines
  EXPECT_TRUE(data.ownVertices.empty());
  // An empty lump is present all the same; `present` and the number of bytes are separate facts,
  // and SEGS below is the absent one.
  EXPECT_TRUE(data.nodes.present);
  EXPECT_TRUE(data.nodes.bytes.empty());
  EXPECT_FALSE(data.segs.present);
  EXPECT_TRUE(data.glMarker.present);
  EXPECT_EQ(data.glVert.bytes, glVert);
  // Three bytes are no whole node record, yet no finding was given above: the bytes of a tree lump
  // are passed on as they are.
  EXPECT_EQ(data.glNodes.bytes, Bytes(3, 9));
  EXPECT_FALSE(data.glSegs.present);

  // The same LevelData again for the first level: all of it read anew.
  findings.clear();
  ASSERT_TRUE(readLevelData(levels[0], &data, &findings));
  EXPECT_EQ(findings.size(), 2u);
  ASSERT_EQ(data.ownVertices.size(), 2u);
  EXPECT_EQ(data.ownVertices[1].y, fixedFromInt(-1));
  EXPECT_EQ(data.nodes.bytes, nodes);
  EXPECT_EQ(data.segs.bytes, segs);
  EXPECT_TRUE(data.segs.present);
  // `data` last held MAP02, which has GL lumps. Both the flags and the bytes of those must be
  // gone, or a level would inherit its predecessor's tree.
  EXPECT_FALSE(data.glMarker.present || data.glVert.present || data.glNodes.present);
  EXPECT_TRUE(data.glNodes.bytes.empty());
}

TEST(LevelIndex, ReadsAUdmfLevelAndAGlLevelMarker) {
  TempDir dir;
  WadBuilder a;
  const std::string marker = "LEVEL=LONGMAP1\nBUILDER=glBSP 2.24\n";
  a.lump("LONGMAP1")
      .lump("TEXTMAP", text("namespace=\"doom\"; vertex{x=1.5;y=-2;} vertex{x=0;y=0;}"
                            "linedef{v1=0;v2=1;sidefront=0;}"))
      .lump("ZNODES", text("XGLN"))
      .lump("ENDMAP");
  glLumps(a, "GL_LEVEL", marker);
  // The vertex has no y, so the level is indexed like any other and fails only when it is read.
  a.lump("MAP01").lump("TEXTMAP", text("vertex { x = 1; }")).lump("ENDMAP");
  WadSet set;
  std::string error;
  ASSERT_TRUE(openWadSet(dir.write("a.wad", a), PathSyntax::Posix, &set, &error));
  Findings warnings;
  const LevelList levels = indexLevels(set, &warnings);
  ASSERT_EQ(levels.size(), 2u);
  LevelData data;
  Findings findings;
  ASSERT_TRUE(readLevelData(levels[0], &data, &findings));
  EXPECT_TRUE(findings.empty());
  EXPECT_TRUE(data.udmf);
  ASSERT_EQ(data.ownVertices.size(), 2u);
  // Fixed point with 16 bits of fraction: 1.5 * 65536 = 98304 = 0x18000.
  EXPECT_EQ(data.ownVertices[0].x, 0x18000);
  EXPECT_EQ(data.ownVertices[0].y, fixedFromInt(-2));
  EXPECT_EQ(data.lineCount, 1u);
  EXPECT_EQ(data.znodes.bytes, text("XGLN"));
  // The full marker text is expected, whether it was kept from indexing or had to be read again.
  EXPECT_EQ(data.glMarker.bytes, text(marker));
  EXPECT_TRUE(data.glVert.present);

  findings.clear();
  EXPECT_FALSE(readLevelData(levels[1], &data, &findings));
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].severity, Severity::Error);
  // The message counts lines from 1 but vertices from 0.
  EXPECT_EQ(findings[0].message, "MAP01 TEXTMAP line 1: vertex 0 has no y");
}

#ifndef _WIN32
// Freedoom's MAP01 renamed LONGMAP1, too long for a GL_ marker: glbsp writes
// GL_LEVEL with a LEVEL= line, in the WAD or in a .gwa of its own, and zdbsp
// writes the cut GL_LONGM.  Each finds its level, and its tree loads.
TEST(LevelIndex, FindsTheGlLumpsOfALongNameAsTheBuildersWriteThem) {
  const char* freedoom = std::getenv("FREEDOOM_DIR");
  const std::string source =
      std::string(freedoom ? freedoom : "/usr/share/games/doom") + "/freedoom2.wad";
  if (!std::filesystem::exists(source) || !std::filesystem::exists("/usr/bin/glbsp") ||
      !std::filesystem::exists("/usr/bin/zdbsp")) {
    GTEST_SKIP() << "needs freedoom2.wad, glbsp and zdbsp";
  }
  testing::BinaryLevel map01;
  std::string error;
  ASSERT_TRUE(testing::readBinaryLevel(source, "MAP01", &map01, &error)) << error;
  TempDir dir;
  WadBuilder input;
  // No SEGS, SSECTORS or NODES are given, so whatever tree is found later was made by the builder
  // under test.
  input.lump("LONGMAP1")
      .lump("THINGS", map01.things)
      .lump("LINEDEFS", map01.lineDefs)
      .lump("SIDEDEFS", map01.sideDefs)
      .lump("VERTEXES", map01.vertexes)
      .lump("SECTORS", map01.sectors);
  const std::string in = dir.write("long.wad", input);
  // A builder's command line, the set to open afterwards, and the GL marker expected in WAD number
  // `glWad` of that set. The .gwa output holds GL lumps without the level, so it is opened behind
  // the input and its marker is expected in WAD 1.
  struct Build {
    std::vector<std::string> command;
    std::string spec;
    const char* marker;
    size_t glWad;
  } builds[] = {
      {{"/usr/bin/glbsp", in, "-o", dir.file("gl.wad")}, dir.file("gl.wad"), "GL_LEVEL", 0},
      {{"/usr/bin/glbsp", in, "-o", dir.file("gl.gwa")}, in + "+" + dir.file("gl.gwa"), "GL_LEVEL", 1},
      {{"/usr/bin/zdbsp", "-g", "-o", dir.file("zd.wad"), in}, dir.file("zd.wad"), "GL_LONGM", 0},
  };
  for (const Build& build : builds) {
    SCOPED_TRACE(build.spec);
    // Must run before openWadSet, since the set includes the file this command writes.
    const testing::ProcessResult run = testing::runProcess(build.command);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    WadSet set;
    ASSERT_TRUE(openWadSet(build.spec, PathSyntax::Posix, &set, &error)) << error;
    Findings findings;
    const LevelList levels = indexLevels(set, &findings);
    EXPECT_TRUE(findings.empty());
    ASSERT_EQ(levels.size(), 1u);
    const LumpRef& marker = levels[0].lump(LumpRole::GlMarker);
    ASSERT_TRUE(marker.present());
    EXPECT_EQ(std::string(marker.entry->name, strnlen(marker.entry->name, 8)), build.marker);
    EXPECT_EQ(marker.wad, set.wads[build.glWad].get());
    LevelData data;
    ASSERT_TRUE(readLevelData(levels[0], &data, &findings));
    const LoadedTree gl = loadTree(data, TreeKind::Gl);
    EXPECT_EQ(gl.status, LoadStatus::Ok);
    EXPECT_EQ(gl.tree.format, TreeFormat::GlV2);
    // The message is evaluated only when the check fails, and then there is a first finding to
    // index.
    EXPECT_TRUE(gl.findings.empty()) << gl.findings[0].message;
  }
}

// zdbsp -g on levels ABCDE and ABCDEFGH writes GL_ABCDE after each: each
// level gets the GL tree built after it, the one zdbsp builds for that
// level alone.
TEST(LevelIndex, ACutGlMarkerOfZdbspGoesToItsOwnLevel) {
  const char* freedoom = std::getenv("FREEDOOM_DIR");
  const std::string source =
      std::string(freedoom ? freedoom : "/usr/share/games/doom") + "/freedoom2.wad";
  if (!std::filesystem::exists(source) || !std::filesystem::exists("/usr/bin/zdbsp")) {
    GTEST_SKIP() << "needs freedoom2.wad and zdbsp";
  }
  TempDir dir;
  // Writes through `wad` instead of returning a builder, because ASSERT_TRUE can be used only
  // where the function returns void.
  auto levelOf = [&](const char* map, const char* name, WadBuilder* wad) {
    testing::BinaryLevel level;
    std::string error;
    ASSERT_TRUE(testing::readBinaryLevel(source, map, &level, &error)) << error;
    wad->lump(name)
        .lump("THINGS", level.things)
        .lump("LINEDEFS", level.lineDefs)
        .lump("SIDEDEFS", level.sideDefs)
        .lump("VERTEXES", level.vertexes)
        .lump("SECTORS", level.sectors);
  };
  WadBuilder both, shortOnly, longOnly;
  levelOf("MAP01", "ABCDE", &both);
  levelOf("MAP02", "ABCDEFGH", &both);
  levelOf("MAP01", "ABCDE", &shortOnly);
  levelOf("MAP02", "ABCDEFGH", &longOnly);
  // The GL trees, node counts, of each level built alone and of the pair.
  auto glNodes = [&](const WadBuilder& input, const std::string& name) {
    // `name` must differ between calls, as the input and output files of all of them share one
    // directory. The checks here are EXPECTs, since an ASSERT cannot leave a lambda that returns a
    // value.
    const std::string in = dir.write(name + ".wad", input);
    const std::string out = dir.file(name + "-gl.wad");
    const testing::ProcessResult run = testing::runProcess({"/usr/bin/zdbsp", "-g", "-o", out, in});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    WadSet set;
    std::string error;
    EXPECT_TRUE(openWadSet(out, PathSyntax::Posix, &set, &error)) << error;
    Findings findings;
    const LevelList levels = indexLevels(set, &findings);
    EXPECT_TRUE(findings.empty()) << findings[0].message;
    std::vector<size_t> counts;
    for (const LevelRef& level : levels) {
      LevelData data;
      EXPECT_TRUE(readLevelData(level, &data, &findings));
      const LoadedTree gl = loadTree(data, TreeKind::Gl);
      EXPECT_EQ(gl.status, LoadStatus::Ok) << level.name;
      counts.push_back(gl.tree.nodes.size());
    }
    return counts;
  };
  const std::vector<size_t> alone = {glNodes(shortOnly, "short")[0], glNodes(longOnly, "long")[0]};
  // The node counts stand in for the trees' identity. Were they equal, trees given to the wrong
  // levels would pass the comparison below.
  ASSERT_NE(alone[0], alone[1]);
  // Counts come in level order, ABCDE first, as in `alone`; two swapped GL groups would give them
  // reversed.
  EXPECT_EQ(glNodes(both, "both"), alone);
}
#endif

}  // namespace
}  // namespace varnek::tree
