/*
 * Runs selectLevels on small WAD files built in a temporary directory and compares the chosen
 * names, the returned index, the error flag and the error text. The fixture holds the stack and
 * the capture. A test must make the stack first, since select dereferences it.
 */
#include "driver/level_select.h"

#include <gtest/gtest.h>

#include "testing/capture.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"

namespace varnek {
namespace {

using testing::CapturedOutput;
using testing::TempDir;
using testing::WadBuilder;

class SelectLevels : public ::testing::Test {
 protected:
  void useStack(std::initializer_list<const char*> names) {
    WadBuilder builder("IWAD");
    for (const char* name : names) builder.lump(name);
    auto wad = std::make_unique<WadFile>(dir.write("s.wad", builder));
    stack = std::make_unique<WadStack>();
    // A failed ASSERT returns from this helper alone; the calling test would go on.
    ASSERT_TRUE(stack->add(wad));
  }
  // Selects with argv = {"varnek", "a", "b", list or none}; returns the
  // chosen names joined by spaces.
  std::string select(const char* list, int* next = nullptr) {
    // selectLevels upper-cases its own copy of the list, so the literals behind these casts are
    // not written to. A null list makes argv[3] the end of the arguments.
    char* argv[] = {const_cast<char*>("varnek"), const_cast<char*>("a"), const_cast<char*>("b"),
                    const_cast<char*>(list), nullptr};
    LevelList levels;
    int result = selectLevels(argv, 3, &levels, *stack, captured.output, &wroteError);
    if (next) *next = result;
    captured.sync();
    std::string names;
    for (const auto& name : levels) names += (names.empty() ? "" : " ") + std::string(name.data());
    return names;
  }

  TempDir dir;
  CapturedOutput captured;
  std::unique_ptr<WadStack> stack;
  // Each test sets it to the opposite of what it expects: selectLevels sets
  // it either way.
  bool wroteError = false;
};

TEST_F(SelectLevels, ExplicitLists) {
  useStack({"MAP01", "MAP02", "MAP03"});
  struct Case {
    const char* list;
    const char* chosen;
    const char* messages;
  };
  // A bad name does not stop the list: the remaining parts are still checked, and their messages
  // come in list order before one blank line.
  const Case cases[] = {
      {"map01+map02", "MAP01 MAP02", ""},
      {"MAP03+MAP01+MAP03", "MAP03 MAP01 MAP03", ""},
      {"+MAP01++MAP02+", "MAP01 MAP02", ""},
      {"MAP01+FOO", "MAP01", "  FOO is not a valid name for a level\n\n"},
      {"MAP01+map00+E5M1+MAP100", "MAP01",
       "  MAP00 is not a valid name for a level\n  E5M1 is not a valid name for a level\n"
       "  MAP100 is not a valid name for a level\n\n"},
      {"MAP07+e1m1", "", "  Could not find MAP07\n  Could not find E1M1\n\n"},
  };
  for (const Case& c : cases) {
    captured.err.clear();
    int next = 0;
    wroteError = c.messages[0] == '\0';
    EXPECT_EQ(select(c.list, &next), c.chosen) << c.list;
    // The argument counts as used even when none of its levels is found, since its first part
    // alone decides.
    EXPECT_EQ(next, 4) << c.list;
    EXPECT_EQ(captured.err, c.messages) << c.list;
    EXPECT_EQ(wroteError, c.messages[0] != '\0') << c.list;
  }
}

TEST_F(SelectLevels, NoListTakesEveryLevelOfTheFirstStack) {
  useStack({"PLAYPAL", "MAP02", "THINGS", "MAP01", "MAP02"});
  // None of these starts with a level name, so the index stays at 3 and the argument is left to
  // the caller.
  for (const char* notAList : {static_cast<const char*>(nullptr), "FOO+MAP01", "doom2.wad", "",
                               "+++", "MAP00"}) {
    int next = 0;
    wroteError = true;
    EXPECT_EQ(select(notAList, &next), "MAP02 MAP01 MAP02") << (notAList ? notAList : "(none)");
    EXPECT_EQ(next, 3);
    EXPECT_EQ(captured.err, "");
    EXPECT_FALSE(wroteError);
  }
}

TEST_F(SelectLevels, AtMostFiftyFromTheDirectory) {
  WadBuilder builder("IWAD");
  std::vector<std::string> names;
  // Two more than the limit, so MAP51 and MAP52 each draw a message.
  for (int i = 1; i <= 52; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "MAP%02d", i);
    builder.lump(name);
  }
  auto wad = std::make_unique<WadFile>(dir.write("many.wad", builder));
  stack = std::make_unique<WadStack>();
  ASSERT_TRUE(stack->add(wad));
  wroteError = false;
  std::string chosen = select(nullptr);
  EXPECT_EQ(chosen.substr(0, 11), "MAP01 MAP02");
  EXPECT_EQ(chosen.substr(chosen.size() - 5), "MAP50");
  EXPECT_EQ(captured.err,
            "ERROR: Too many levels in WAD - ignoring MAP51!\n"
            "ERROR: Too many levels in WAD - ignoring MAP52!\n\n");
  EXPECT_TRUE(wroteError);
}

TEST_F(SelectLevels, LongListsAreTakenWhole) {
  useStack({"MAP01", "MAP02"});
  std::string list;
  // The leading '+' yields no part; 60 parts exceed kMaxDirectoryLevels, which limits the
  // directory scan only.
  for (int i = 0; i < 60; ++i) list += i % 2 ? "+MAP02" : "+MAP01";
  std::string chosen = select(list.c_str());
  // Sixty names of five characters and 59 spaces make 359.
  EXPECT_EQ(chosen.size(), 60u * 6 - 1);
  EXPECT_EQ(captured.err, "");
}

}  // namespace
}  // namespace varnek
