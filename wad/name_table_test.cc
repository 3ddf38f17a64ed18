// The name indexes against the first-match scans they stand in for, on
// randomized directories: same keys as sameLumpName, same first entry of a
// WAD's directory, and a merged directory equal item for item to the one a
// literal merge with linear searches builds.
#include "wad/name_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testing/literal_merge.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "wad/names.h"
#include "wad/wad_file.h"
#include "wad/wad_stack.h"

namespace varnek {
namespace {

using testing::Bytes;
using testing::LiteralStack;
using testing::TempDir;
using testing::WadBuilder;

// Names that collide in their first byte, differ only after a NUL, are
// eight characters long, or carry high bytes.
const std::vector<std::string> kPool = {
    std::string("A"),          std::string("AB"),         std::string("AB\0X", 4),
    std::string("AB\0Y", 4),   std::string("ABCDEFGH"),   std::string("ABCDEFGI"),
    std::string("\xFF\x80", 2), std::string("THINGS"),    std::string("LINEDEFS"),
    std::string("SIDEDEFS"),   std::string("VERTEXES"),   std::string("SEGS"),
    std::string("SSECTORS"),   std::string("NODES"),      std::string("SECTORS"),
    std::string("REJECT"),     std::string("BLOCKMAP"),   std::string("BEHAVIOR"),
    std::string("MAP01"),      std::string("MAP02"),      std::string("MAP03"),
    std::string("", 0),        std::string("\0Z", 2),
    // The names a WAD records its first entry of: levels (also with bytes
    // after their NUL) and markers.
    std::string("MAP01\0X", 7), std::string("MAP99"),     std::string("E1M1"),
    std::string("E4M9\0\0\0Q", 8), std::string("M_HTIC"),  std::string("SHT2A0"),
    std::string("MAP00"),      std::string("E5M1"),
};

std::string padded(const std::string& name) {
  std::string eight = name.substr(0, 8);
  eight.resize(8, '\0');
  return eight;
}

TEST(NameTable, DirectoryKeyIsTheKeyOfSameLumpName) {
  std::mt19937 random(7);
  const char alphabet[] = {'\0', 'A', 'B', '\x7F', '\x80', '\xFF'};
  std::vector<std::string> names;
  for (int i = 0; i < 4000; ++i) {
    std::string name(8, '\0');
    for (char& c : name) c = alphabet[random() % sizeof alphabet];
    names.push_back(name);
  }
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    const char* a = names[i].data();
    const char* b = names[i + 1].data();
    EXPECT_EQ(directoryNameKey(a), lumpNameKey(a));
    EXPECT_EQ(directoryNameKey(a) == directoryNameKey(b), sameLumpName(a, b));
  }
}

const LumpEntry* scanFirst(const WadFile& wad, const char* name) {
  for (const LumpEntry& entry : wad.directory) {
    if (sameLumpName(entry.name, name)) return &entry;
  }
  return nullptr;
}

TEST(NameTable, FindFirstIsTheFirstMatchOfAScan) {
  std::mt19937 random(11);
  TempDir dir;
  for (int round = 0; round < 40; ++round) {
    WadBuilder builder("PWAD");
    const size_t count = random() % 300;
    for (size_t i = 0; i < count; ++i) builder.lump(kPool[random() % kPool.size()]);
    WadFile wad(dir.write("w.wad", builder));
    ASSERT_EQ(wad.status, OpenStatus::Ok);
    for (const std::string& name : kPool) {
      const std::string eight = padded(name);
      EXPECT_EQ(wad.findFirst(eight.data()), scanFirst(wad, eight.data())) << round;
    }
  }
}

// A PWAD of plain lumps and levels with random subsets of the level lumps,
// so that replacing levels come with other numbers of lumps.
WadBuilder randomPatch(std::mt19937& random) {
  WadBuilder builder("PWAD");
  const int pieces = 1 + static_cast<int>(random() % 12);
  for (int p = 0; p < pieces; ++p) {
    if (random() % 3 == 0) {
      builder.lump("MAP0" + std::to_string(1 + random() % 3));
      for (const char* name : kLevelLumpNames) {
        if (random() % 4 != 0) builder.lump(name, Bytes(random() % 3, 0));
      }
    } else {
      builder.lump(kPool[random() % kPool.size()]);
    }
  }
  return builder;
}

TEST(NameTable, MergedDirectoryIsThatOfALiteralMerge) {
  std::mt19937 random(5);
  TempDir dir;
  for (int round = 0; round < 300; ++round) {
    WadStack stack;
    LiteralStack literal;
    const int wads = 1 + static_cast<int>(random() % 4);
    for (int w = 0; w < wads; ++w) {
      const std::string path = dir.write("p" + std::to_string(w) + ".wad", randomPatch(random));
      auto wad = std::make_unique<WadFile>(path);
      ASSERT_EQ(wad->status, OpenStatus::Ok);
      WadFile* added = wad.get();
      if (!stack.add(wad)) continue;
      literal.add(added, stack.wadCount() > 1);
    }
    EXPECT_TRUE(testing::sameMergedDirectory(stack, literal)) << round;
    ASSERT_EQ(stack.items.size(), literal.items.size()) << round;
    for (size_t k = 0; k < stack.items.size(); ++k) {
      EXPECT_EQ(stack.wadOf(stack.items[k]), literal.items[k].wad) << round << " item " << k;
      EXPECT_EQ(stack.items[k].entry, literal.items[k].entry) << round << " item " << k;
    }
    for (const std::string& name : kPool) {
      const std::string eight = padded(name);
      const uint32_t k = literal.firstNamed(eight.data());
      const StackEntry* expected = k == LiteralStack::kNone ? nullptr : &stack.items[k];
      EXPECT_EQ(findItem(stack, eight.data()), expected) << round << " " << name;
    }
  }
}

// Levels whose grouped lumps are a few names in random order, merged again
// and again: items renamed away from the first of their name and back, a
// name's first item found by the chain, by the renamed items or by neither,
// checked after every WAD.
TEST(NameTable, RenamedItemsKeepTheFirstItemOfEachName) {
  std::mt19937 random(13);
  TempDir dir;
  const char* names[] = {"THINGS", "A", "B", "MAP02"};
  for (int round = 0; round < 200; ++round) {
    WadStack stack;
    LiteralStack literal;
    const int wads = 2 + static_cast<int>(random() % 6);
    for (int w = 0; w < wads; ++w) {
      WadBuilder builder("PWAD");
      const int pieces = 1 + static_cast<int>(random() % 6);
      for (int p = 0; p < pieces; ++p) {
        builder.lump(random() % 2 == 0 ? "MAP01" : names[random() % 4]);
        // A marker groups as many lumps as its next eleven hold level lump
        // names: one to three of the random ones, and as many level names
        // behind them as make up the count.
        const int grouped = 1 + static_cast<int>(random() % 3);
        std::set<std::string> levelNames;
        for (int g = 0; g < grouped; ++g) {
          const char* name = names[random() % 4];
          builder.lump(name);
          if (std::string(name) == "THINGS") levelNames.insert(name);
        }
        int window = 11 - grouped;
        for (const char* name : {"REJECT", "BLOCKMAP", "SEGS"}) {
          if (static_cast<int>(levelNames.size()) == grouped) break;
          builder.lump(name);
          levelNames.insert(name);
          --window;
        }
        for (; window > 0; --window) builder.lump("PAD");
      }
      const std::string path = dir.write("r" + std::to_string(w) + ".wad", builder);
      auto wad = std::make_unique<WadFile>(path);
      ASSERT_EQ(wad->status, OpenStatus::Ok);
      WadFile* added = wad.get();
      if (!stack.add(wad)) continue;
      literal.add(added, stack.wadCount() > 1);
      ASSERT_TRUE(testing::sameMergedDirectory(stack, literal)) << round << " wad " << w;
    }
  }
}

}  // namespace
}  // namespace varnek
