#include "wad/wad_stack.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testing/capture.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "wad/names.h"

namespace varnek {
namespace {

using testing::Bytes;
using testing::CapturedOutput;
using testing::TempDir;
using testing::WadBuilder;

class StackTest : public ::testing::Test {
 protected:
  std::unique_ptr<WadFile> open(const WadBuilder& builder) {
    std::string path = dir.write("wad" + std::to_string(files++) + ".wad", builder);
    auto wad = std::make_unique<WadFile>(path);
    EXPECT_EQ(wad->status, OpenStatus::Ok);
    return wad;
  }
  bool add(const WadBuilder& builder) {
    auto wad = open(builder);
    return stack.add(wad);
  }
  // Item names in merged-directory order, each tagged with the WAD it comes from.
  std::string items() const {
    std::string text;
    for (const StackEntry& item : stack.items) {
      if (!text.empty()) text += ' ';
      text += std::string(item.entry->name, strnlen(item.entry->name, 8));
      const std::string& path = stack.wadOf(item)->path;
      text += '@' + path.substr(path.size() - 5, 1);
    }
    return text;
  }

  TempDir dir;
  CapturedOutput captured;
  WadStack stack;
  int files = 0;
};

WadBuilder lumps(const char* kind, std::initializer_list<const char*> names) {
  WadBuilder builder(kind);
  for (const char* name : names) builder.lump(name, {1});
  return builder;
}

// A level marker followed by its ten usual lumps.
void addLevel(WadBuilder& builder, const char* name, bool withBehavior = false) {
  builder.lump(name);
  for (const char* lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS",
                           "NODES", "SECTORS", "REJECT", "BLOCKMAP"}) {
    builder.lump(lump, {1});
  }
  if (withBehavior) builder.lump("BEHAVIOR", {1});
}

TEST_F(StackTest, FirstWadIsAcceptedAndGivesTheType) {
  EXPECT_TRUE(add(lumps("PWAD", {"M_HTIC", "MAP01"})));
  EXPECT_EQ(stack.style, GameStyle::Heretic);
  EXPECT_EQ(stack.mapScheme, MapScheme::Episodic);
  EXPECT_EQ(stack.wadCount(), 1u);
}

TEST_F(StackTest, UntypedFirstWadLetsTheNextOneGiveTheType) {
  EXPECT_TRUE(add(lumps("IWAD", {"PLAYPAL"})));
  EXPECT_EQ(stack.style, GameStyle::Unknown);
  EXPECT_TRUE(add(lumps("PWAD", {"BEHAVIOR"})));
  EXPECT_EQ(stack.style, GameStyle::Hexen);
  EXPECT_EQ(stack.mapScheme, MapScheme::Scripted);
}

TEST_F(StackTest, TypeCheck) {
  struct Case {
    const char* what;
    WadBuilder base;
    WadBuilder patch;
    bool accepted;
  };
  WadBuilder heretic = lumps("IWAD", {"M_HTIC", "FLOOR1", "CEIL1"});
  WadBuilder episodicPatch("PWAD");
  addLevel(episodicPatch, "E1M1");
  WadBuilder knownFlats("PWAD");
  knownFlats.lump("E1M1").lump("SECTORS", testing::encodeSectors(3, "FLOOR1", "CEIL1"));
  WadBuilder unknownCeiling("PWAD");
  unknownCeiling.lump("E1M1").lump("SECTORS", testing::encodeSectors(3, "FLOOR1", "SKY9"));
  WadBuilder shortSectors("PWAD");
  shortSectors.lump("E1M2").lump("SECTORS", Bytes(25, 0));
  WadBuilder noSectors = lumps("PWAD", {"E1M1", "THINGS"});
  WadBuilder iwadWithFlats("IWAD");
  iwadWithFlats.lump("E1M1").lump("SECTORS", testing::encodeSectors(1, "FLOOR1", "CEIL1"));
  WadBuilder hexen = lumps("IWAD", {"BEHAVIOR", "MAP01"});
  // Lumps of more records than the inference reads at a time: the last
  // record, in a block of its own, decides; a part record at the end counts
  // for nothing.
  Bytes manyKnown = testing::encodeSectors(2048, "FLOOR1", "CEIL1");
  Bytes lastUnknown = manyKnown;
  Bytes unknownRecord = testing::encodeSectors(1, "FLOOR1", "SKY9");
  lastUnknown.insert(lastUnknown.end(), unknownRecord.begin(), unknownRecord.end());
  Bytes knownThenPart = manyKnown;
  knownThenPart.insert(knownThenPart.end(), unknownRecord.begin(), unknownRecord.end() - 1);
  WadBuilder manyKnownFlats("PWAD");
  manyKnownFlats.lump("E1M1").lump("SECTORS", manyKnown);
  WadBuilder lastFlatUnknown("PWAD");
  lastFlatUnknown.lump("E1M1").lump("SECTORS", lastUnknown);
  WadBuilder partRecordAtTheEnd("PWAD");
  partRecordAtTheEnd.lump("E1M1").lump("SECTORS", knownThenPart);
  const Case cases[] = {
      {"Doom2 stack, MAPxx patch", lumps("IWAD", {"SHT2A0", "MAP01"}), lumps("PWAD", {"MAP02"}),
       true},
      {"Heretic stack, every flat known", heretic, knownFlats, true},
      {"Heretic stack, a ceiling unknown", heretic, unknownCeiling, false},
      {"Heretic stack, SECTORS shorter than a record", heretic, shortSectors, true},
      {"Heretic stack, 2,048 sectors of known flats", heretic, manyKnownFlats, true},
      {"Heretic stack, the 2,049th sector's ceiling unknown", heretic, lastFlatUnknown, false},
      {"Heretic stack, 2,048 sectors and a part record", heretic, partRecordAtTheEnd, true},
      {"Heretic stack, no SECTORS", heretic, noSectors, false},
      {"Heretic stack, main WAD is never inferred", heretic, iwadWithFlats, false},
      {"Episodic stack of unknown game, MAPxx patch", lumps("IWAD", {"E1M1"}),
       lumps("PWAD", {"MAP01"}), false},
      {"Hexen stack, MAPxx patch without BEHAVIOR", hexen, lumps("PWAD", {"MAP01"}), false},
  };
  for (const Case& c : cases) {
    WadStack fresh;
    auto base = open(c.base);
    ASSERT_TRUE(fresh.add(base)) << c.what;
    auto patch = open(c.patch);
    const size_t itemsBefore = fresh.count();
    EXPECT_EQ(fresh.add(patch), c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_NE(patch, nullptr) << c.what;
      EXPECT_EQ(fresh.count(), itemsBefore) << c.what;
      EXPECT_EQ(fresh.wadCount(), 1u) << c.what;
    }
  }
}

TEST_F(StackTest, InferredPatchTakesTheStacksStyle) {
  ASSERT_TRUE(add(lumps("IWAD", {"M_HTIC", "FLOOR1", "CEIL1"})));
  WadBuilder patch("PWAD");
  patch.lump("E1M1").lump("SECTORS", testing::encodeSectors(2, "FLOOR1", "CEIL1"));
  auto wad = open(patch);
  WadFile* raw = wad.get();
  ASSERT_TRUE(stack.add(wad));
  EXPECT_EQ(raw->style, GameStyle::Heretic);
}

TEST_F(StackTest, LaterWadsReplaceByNameAndAppendNewNames) {
  ASSERT_TRUE(add(lumps("IWAD", {"PLAYPAL", "COLORMAP", "PLAYPAL"})));
  EXPECT_EQ(items(), "PLAYPAL@0 COLORMAP@0 PLAYPAL@0");
  ASSERT_TRUE(add(lumps("PWAD", {"COLORMAP", "NEWLUMP", "DUP", "DUP"})));
  // The first PLAYPAL keeps its place; a duplicate in a later WAD replaces
  // the first item of its name, so the second DUP wins.
  EXPECT_EQ(items(), "PLAYPAL@0 COLORMAP@1 PLAYPAL@0 NEWLUMP@1 DUP@1");
  EXPECT_EQ(stack.items[4].entry, &stack.wadOf(stack.items[4])->directory[3]);
}

TEST_F(StackTest, LevelLumpsStayGroupedBehindTheirMarker) {
  WadBuilder base("IWAD");
  base.lump("SHT2A0");
  addLevel(base, "MAP01");
  addLevel(base, "MAP02");
  ASSERT_TRUE(add(base));
  ASSERT_EQ(stack.count(), 23u);

  WadBuilder patch("PWAD");
  addLevel(patch, "MAP01");
  addLevel(patch, "MAP03");
  ASSERT_TRUE(add(patch));
  // MAP01 is replaced in place with its lumps; MAP03 and its lumps are appended.
  EXPECT_EQ(stack.count(), 23u + 11u);
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(stack.wadOf(stack.items[i])->path, stack.wadOf(stack.items[1])->path);
  EXPECT_NE(stack.wadOf(stack.items[1]), stack.wadOf(stack.items[0]));
  EXPECT_EQ(stack.wadOf(stack.items[12]), stack.wadOf(stack.items[0]));  // MAP02 untouched
  EXPECT_TRUE(sameLumpName(stack.items[23].entry->name, "MAP03"));
  // Grouped lumps are never merged by name: MAP02's THINGS stay the base's.
  EXPECT_EQ(stack.wadOf(stack.items[13]), stack.wadOf(stack.items[0]));
}

TEST_F(StackTest, MarkerNearTheEndGroupsNothing) {
  WadBuilder base("IWAD");
  base.lump("SHT2A0").lump("THINGS");
  ASSERT_TRUE(add(base));
  // Only nine entries follow the marker: they are merged by name.
  WadBuilder patch = lumps("PWAD", {"MAP01", "THINGS", "A", "B", "C", "D", "E", "F", "G", "H"});
  ASSERT_TRUE(add(patch));
  EXPECT_EQ(items(), "SHT2A0@0 THINGS@1 MAP01@1 A@1 B@1 C@1 D@1 E@1 F@1 G@1 H@1");
}

TEST_F(StackTest, ReplacingLevelOfAnotherSizeLosesNoName) {
  WadBuilder base("IWAD");
  base.lump("SHT2A0");
  // MAP01 with only SEGS and NODES near it, then MAP02 right behind.
  base.lump("MAP01").lump("SEGS").lump("NODES");
  addLevel(base, "MAP02");
  base.lump("PLAYPAL");
  ASSERT_TRUE(add(base));
  const uint32_t before = stack.count();
  // Seen from MAP01, its window also takes MAP02's first lumps: the grouping
  // follows the names found, whatever they belong to.
  const uint32_t oldGroup = stack.groupOf(1).size;

  WadBuilder patch("PWAD");
  addLevel(patch, "MAP01");
  ASSERT_TRUE(add(patch));
  ASSERT_NE(oldGroup, 10u);
  // The old lumps stay where they are; the ten new ones go to the end.
  EXPECT_EQ(stack.count(), before + 10);
  EXPECT_EQ(stack.groupOf(1).size, 10u);
  EXPECT_EQ(stack.groupOf(1).start, before);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(stack.wadOf(stack.items[before + i]), stack.wadOf(stack.items[1])) << i;
  for (uint32_t i = 2; i < before; ++i) EXPECT_EQ(stack.wadOf(stack.items[i]), stack.wadOf(stack.items[0])) << i;

  // Replaced again with the same size: the lumps at the end are overwritten.
  WadBuilder again("PWAD");
  addLevel(again, "MAP01");
  ASSERT_TRUE(add(again));
  EXPECT_EQ(stack.count(), before + 10);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(stack.wadOf(stack.items[before + i]), stack.wadOf(stack.items[1])) << i;
  EXPECT_NE(stack.wadOf(stack.items[1]), stack.wadOf(stack.items[before - 1]));
  ASSERT_NE(findItem(stack, "MAP02"), nullptr);
  EXPECT_NE(findItem(stack, "PLAYPAL"), nullptr);
  // Every name of the base is still in the stack.
  for (const LumpEntry& entry : stack.wadOf(stack.items[0])->directory) {
    EXPECT_NE(findItem(stack, entry.name), nullptr) << std::string(entry.name, 8);
  }
  // Markers stay in the base's order.
  std::vector<std::string> markers;
  for (const StackEntry& item : stack.items) {
    if (isLevelName(item.entry->name)) markers.emplace_back(item.entry->name, strnlen(item.entry->name, 8));
  }
  EXPECT_EQ(markers, (std::vector<std::string>{"MAP01", "MAP02"}));
}

TEST_F(StackTest, FindItemTakesTheFirstMatch) {
  EXPECT_EQ(findItem(stack, "PLAYPAL"), nullptr);
  ASSERT_TRUE(add(lumps("IWAD", {"A", "PLAYPAL", "PLAYPAL"})));
  EXPECT_EQ(findItem(stack, "PLAYPAL"), &stack.items[1]);
  EXPECT_EQ(findItem(stack, "MISSING"), nullptr);
}

// The name index must give what a first-match scan over the items gives,
// through replacements, level groups and insertions.
TEST_F(StackTest, IndexAgreesWithAScanOverRandomStacks) {
  std::mt19937 random(7);
  const char* names[] = {"MAP01", "MAP02", "E1M1", "THINGS", "NODES", "SEGS", "SECTORS",
                         "FLAT", "FLAT2", "SHT2A0", "BLOCKMAP", "REJECT"};
  for (int round = 0; round < 20; ++round) {
    WadStack fresh;
    for (int w = 0; w < 4; ++w) {
      WadBuilder builder(w == 0 ? "IWAD" : "PWAD");
      if (w == 0) builder.lump("SHT2A0");
      const int size = 5 + static_cast<int>(random() % 60);
      for (int i = 0; i < size; ++i) builder.lump(names[random() % std::size(names)], {1});
      auto wad = open(builder);
      fresh.add(wad);
    }
    for (const char* name : names) {
      const StackEntry* scanned = nullptr;
      for (const StackEntry& item : fresh.items) {
        if (sameLumpName(item.entry->name, name)) {
          scanned = &item;
          break;
        }
      }
      EXPECT_EQ(findItem(fresh, name), scanned) << name << " round " << round;
    }
  }
}

}  // namespace
}  // namespace varnek
