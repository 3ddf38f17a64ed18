/*
 * Runs openWadSet on files made in a temporary directory: one test checks the order, entry counts
 * and display name of a set that opens, the other the exact message and the emptied set of those
 * that fail.
 */
#include "tree/wad_set.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_dir.h"
#include "testing/wad_builder.h"

namespace varnek::tree {
namespace {

using testing::TempDir;
using testing::WadBuilder;

TEST(WadSet, OpensEveryFileOfTheSpecificationInOrder) {
  TempDir dir;
  dir.write("main.wad", WadBuilder("IWAD").lump("A"));
  dir.write("patch.gwa", WadBuilder().lump("B").lump("C"));
  WadSet set;
  std::string error;
  // "main" has no extension and must open main.wad, and the doubled '+' must not count as an empty
  // name.
  ASSERT_TRUE(openWadSet(dir.file("main") + "++" + dir.file("patch.gwa"), PathSyntax::Posix, &set,
                         &error))
      << error;
  ASSERT_EQ(set.wads.size(), 2u);
  EXPECT_EQ(set.wads[0]->directory.size(), 1u);
  EXPECT_EQ(set.wads[1]->directory.size(), 2u);
  EXPECT_EQ(set.displayName, "main.wad+patch.gwa");
}

TEST(WadSet, AnyUnusableFileFailsTheSet) {
  TempDir dir;
  dir.write("good.wad", WadBuilder().lump("A"));
  dir.writeBytes("text.wad", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
  // A directory of a million entries in a 12-byte file.
  dir.writeBytes("cut.wad", {'P', 'W', 'A', 'D', 0x40, 0x42, 0x0F, 0, 12, 0, 0, 0});
  std::filesystem::create_directory(dir.file("folder.wad"));
  // In two cases the bad file comes second, after good.wad has opened, so the set has to be
  // emptied again, not just left unfilled.
  struct Case {
    std::string spec;
    std::string error;
  } cases[] = {
      {dir.file("good") + "+" + dir.file("absent"),
       "cannot open '" + dir.file("absent.wad") + "': no such file"},
      {dir.file("text") + "+" + dir.file("good"), "'" + dir.file("text.wad") + "' is not a WAD file"},
      {dir.file("cut"), "'" + dir.file("cut.wad") + "' is damaged: its directory lies outside the file"},
      {dir.file("good") + "+" + dir.file("folder"),
       "cannot open '" + dir.file("folder.wad") + "': not a regular file"},
      {"+++", "no WAD file named in '+++'"},
  };
  for (const Case& c : cases) {
    WadSet set;
    // A leftover name, to show that a failed call clears what the set held before.
    set.displayName = "stale";
    std::string error;
    EXPECT_FALSE(openWadSet(c.spec, PathSyntax::Posix, &set, &error)) << c.spec;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(set.wads.empty());
    EXPECT_TRUE(set.displayName.empty());
  }
}

}  // namespace
}  // namespace varnek::tree
