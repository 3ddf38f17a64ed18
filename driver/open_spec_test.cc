/*
 * Opens file specifications on real WAD files in a temporary folder and checks the stack's size,
 * the display name and the exact text on standard error and the console. The fixture writes the
 * files, and open() passes a specification to openFileSpec without an arena. Captured text is
 * compared only after captured.sync().
 */
#include "driver/open_spec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/capture.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"

namespace varnek {
namespace {

using testing::CapturedOutput;
using testing::TempDir;
using testing::WadBuilder;

class OpenFileSpec : public ::testing::Test {
 protected:
  // b.wad fits a.wad but is refused by her.wad; c.wad has the same content, so one specification
  // can be refused twice.
  void SetUp() override {
    WadBuilder heretic("IWAD");
    heretic.lump("M_HTIC").lump("E1M1");
    dir.write("her.wad", heretic);
    WadBuilder doom2("IWAD");
    doom2.lump("SHT2A0").lump("MAP01");
    dir.write("a.wad", doom2);
    WadBuilder patch("PWAD");
    patch.lump("MAP02");
    dir.write("b.wad", patch);
    dir.write("c.wad", patch);
    // Just long enough to hold a header type, which is neither IWAD nor PWAD.
    dir.writeBytes("junk.wad", {'J', 'U', 'N', 'K'});
  }
  std::unique_ptr<WadStack> open(const std::string& spec) {
    return openFileSpec(spec.c_str(), &displayName, captured.output, PathSyntax::Posix);
  }
  std::string p(const char* name) { return dir.file(name); }

  TempDir dir;
  CapturedOutput captured;
  // Starts non-empty to show that openFileSpec replaces an old name even when nothing opens.
  std::string displayName = "stale";
};

TEST_F(OpenFileSpec, MergesEachFileAndNamesTheStack) {
  auto stack = open(p("a") + "+" + p("b"));
  captured.sync();
  EXPECT_EQ(stack->wadCount(), 2u);
  EXPECT_EQ(displayName, "a.wad+b.wad");
  EXPECT_EQ(captured.console, "Merging: " + p("b.wad") + " with a.wad\r\n\r\n");
  EXPECT_EQ(captured.err, "");
}

TEST_F(OpenFileSpec, SkipsFilesThatDoNotOpen) {
  // Both bad files stand between good ones, so the merge of b.wad shows that a failure does not
  // end the walk.
  auto stack = open(p("a") + "+" + p("missing") + "+" + p("junk.wad") + "+" + p("b"));
  captured.sync();
  EXPECT_EQ(stack->wadCount(), 2u);
  EXPECT_EQ(displayName, "a.wad+b.wad");
  EXPECT_EQ(captured.err, "The file " + p("missing.wad") + " does not exist\n" +
                              "Invalid WAD header type 'JUNK' (expected 'IWAD' or 'PWAD')\n" +
                              p("junk.wad") + " is not a valid WAD file\n");
  EXPECT_EQ(captured.console, "Merging: " + p("b.wad") + " with a.wad\r\n\r\n");
}

TEST_F(OpenFileSpec, RefusedWadLeavesNoTrace) {
  auto stack = open(p("her") + "+" + p("b") + "+" + p("c"));
  captured.sync();
  // b.wad and c.wad are DOOM II patches; the stack is Heretic.
  EXPECT_EQ(stack->wadCount(), 1u);
  EXPECT_EQ(displayName, "her.wad");
  // A WAD gets its Merging line even when it is then refused.
  EXPECT_EQ(captured.console, "Merging: " + p("b.wad") + " with her.wad\r\n" +
                                  "Merging: " + p("c.wad") + " with her.wad\r\n");
  EXPECT_EQ(captured.err, "ERROR: " + p("b.wad") + " is not a Heretic PWAD.\n" +
                              "ERROR: " + p("c.wad") + " is not a Heretic PWAD.\n\n");
}

TEST_F(OpenFileSpec, RefusalNamesTheStacksGame) {
  WadBuilder untyped("IWAD");
  untyped.lump("E1M1");
  dir.write("u.wad", untyped);
  // u.wad has E1M1 but no M_HTIC, and the refusal then uses the general wording instead of naming
  // Heretic.
  auto stack = open(p("u") + "+" + p("b"));
  captured.sync();
  EXPECT_EQ(captured.err, "ERROR: " + p("b.wad") + " is not the same type.\n\n");
}

TEST_F(OpenFileSpec, NothingToOpen) {
  // Separators without names count as nothing to open, not as missing files.
  for (const char* spec : {"", "+++"}) {
    auto stack = open(spec);
    EXPECT_EQ(stack->wadCount(), 0u);
    EXPECT_EQ(displayName, "");
  }
  auto absent = openFileSpec(nullptr, &displayName, captured.output, PathSyntax::Posix);
  EXPECT_EQ(absent->wadCount(), 0u);
  captured.sync();
  EXPECT_EQ(captured.err, "");
  EXPECT_EQ(captured.console, "");
}

TEST_F(OpenFileSpec, TakesLongNamesWhole) {
  std::string deep = dir.path();
  // The folders add 350 characters and the file name with its slash and extension 205, so a
  // 512-byte path buffer would cut the name.
  for (int i = 0; i < 30; ++i) deep += "/directory" + std::to_string(i);
  std::filesystem::create_directories(deep);
  WadBuilder doom2("IWAD");
  doom2.lump("SHT2A0").lump("MAP01");
  std::string name(200, 'n');
  doom2.writeTo(deep + "/" + name + ".wad");
  auto stack = open(p("a") + "+" + deep + "/" + name);
  EXPECT_EQ(stack->wadCount(), 2u);
  EXPECT_EQ(displayName, "a.wad+" + name + ".wad");
}

}  // namespace
}  // namespace varnek
