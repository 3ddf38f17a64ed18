// The arena's takes against the room reserved, its reuse after clear, and
// stacks opened on one arena group after group against stacks of their own.
#include "wad/stack_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/memory.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "wad/file_spec.h"

namespace varnek {
namespace {

using testing::TempDir;
using testing::WadBuilder;

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Backing pages ahead of their writes must leave what they hold as it is,
// for ranges on no page boundary, inside one page, empty or null alike.
TEST(PrefaultPages, LeavesTheMemoryAsItIs) {
  std::vector<uint8_t> memory(5 * 4096 + 100);
  for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::vector<uint8_t> before = memory;
  struct Range {
    size_t from, bytes;
  };
  for (const Range range : {Range{0, memory.size()}, Range{1, 3 * 4096}, Range{4097, 10},
                            Range{100, 0}, Range{memory.size(), 0}}) {
    prefaultPages(memory.data() + range.from, range.bytes);
    EXPECT_EQ(memory, before) << range.from << " " << range.bytes;
  }
  prefaultPages(nullptr, 4096);
  // And on memory just taken from an arena, before and after its writes.
  StackArena arena;
  ASSERT_TRUE(arena.reserve(8 * 4096, 0, 8 * 4096));
  auto* taken = static_cast<uint8_t*>(arena.take(8 * 4096));
  ASSERT_NE(taken, nullptr);
  prefaultPages(taken, 8 * 4096);
  std::memset(taken, 0xA5, 8 * 4096);
  prefaultPages(taken + 5, 6 * 4096);
  EXPECT_EQ(taken[0], 0xA5);
  EXPECT_EQ(taken[8 * 4096 - 1], 0xA5);
  EXPECT_EQ(std::count(taken, taken + 8 * 4096, uint8_t{0xA5}), 8 * 4096);
}

TEST(StackArena, TakesNoMoreThanReserved) {
  StackArena arena;
  EXPECT_EQ(arena.take(16), nullptr);  // nothing reserved yet
  ASSERT_TRUE(arena.reserve(96, 0, 0));
  void* first = arena.take(40);
  void* second = arena.take(50);  // 48 + 64 > 96 once rounded to 16
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  void* third = arena.take(48);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(address(first) % 16, 0u);
  EXPECT_EQ(address(third), address(first) + 48);  // after the first, rounded up
  EXPECT_EQ(arena.take(16), nullptr);
}

TEST(StackArena, NewBlockHasRoomForWhatFollows) {
  StackArena arena;
  ASSERT_TRUE(arena.reserve(64, 4096, 0));
  EXPECT_EQ(arena.capacity(), 4096u);
  uint8_t* room = static_cast<uint8_t*>(arena.take(64));
  ASSERT_NE(room, nullptr);
  // What follows fits the block: no second block.
  ASSERT_TRUE(arena.reserve(4096 - 64, 0, 0));
  EXPECT_EQ(arena.capacity(), 4096u);
  uint8_t* rest = static_cast<uint8_t*>(arena.take(4096 - 64));
  EXPECT_EQ(rest, room + 64);
  // Full: the next room is a block of its own.
  ASSERT_TRUE(arena.reserve(32, 0, 0));
  EXPECT_EQ(arena.capacity(), 4096u + 32u);
  EXPECT_NE(arena.take(32), nullptr);
}

TEST(StackArena, ClearKeepsTheBlocksForTheNextGroup) {
  StackArena arena;
  ASSERT_TRUE(arena.reserve(1000, 0, 0));
  void* first = arena.take(1000);
  ASSERT_TRUE(arena.reserve(3000, 0, 0));
  void* second = arena.take(3000);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const size_t capacity = arena.capacity();
  arena.clear();
  // The same takes land where they did, in the same blocks.
  ASSERT_TRUE(arena.reserve(1000, 0, 0));
  EXPECT_EQ(arena.take(1000), first);
  ASSERT_TRUE(arena.reserve(3000, 0, 0));
  EXPECT_EQ(arena.take(3000), second);
  EXPECT_EQ(arena.capacity(), capacity);
  arena.clear();
  // A smaller take finds a kept block that has room.
  ASSERT_TRUE(arena.reserve(2000, 0, 0));
  EXPECT_EQ(arena.take(2000), second);
  EXPECT_EQ(arena.capacity(), capacity);
}

// What a stack's merge came to: each item's name and WAD, and what each
// name finds.
std::vector<std::string> merged(const WadStack& stack, const std::vector<std::string>& names) {
  std::vector<std::string> lines;
  for (const StackEntry& item : stack.items) {
    const WadFile* wad = stack.wadOf(item);
    lines.push_back(std::string(item.entry->name, strnlen(item.entry->name, 8)) + " in " +
                    (wad == nullptr ? "none" : wad->path));
  }
  for (const std::string& name : names) {
    const StackEntry* found = findItem(stack, name.c_str());
    lines.push_back(name + " at " +
                    (found == nullptr ? "none" : std::to_string(found - stack.items.data())));
  }
  return lines;
}

TEST(StackArena, StacksOnOneArenaMergeAsStacksOfTheirOwn) {
  TempDir dir;
  WadBuilder base("IWAD");
  base.lump("SHT2A0").lump("PLAYPAL").lump("MAP01").lump("THINGS").lump("LINEDEFS").lump("FLAT1");
  for (int i = 0; i < 300; ++i) base.lump(("L" + std::to_string(i)).c_str());
  dir.write("base.wad", base);
  WadBuilder patch("PWAD");
  patch.lump("MAP01").lump("THINGS").lump("PLAYPAL").lump("NEW1");
  for (int i = 0; i < 500; i += 2) patch.lump(("L" + std::to_string(i)).c_str());
  dir.write("patch.wad", patch);
  WadBuilder small("PWAD");
  small.lump("MAP02").lump("THINGS");
  dir.write("small.wad", small);
  // A directory that claims more entries than its file holds.
  dir.writeBytes("cut.wad", {'P', 'W', 'A', 'D', 0xFF, 0xFF, 0xFF, 0x0F, 12, 0, 0, 0});
  const std::vector<std::string> names = {"PLAYPAL", "MAP01", "THINGS", "NEW1", "L2",
                                          "L299",    "L498",  "MAP02",  "NONE"};
  const std::string b = dir.file("base.wad"), p = dir.file("patch.wad"), s = dir.file("small.wad"),
                    c = dir.file("cut.wad");
  // Group after group on one arena: larger, smaller, the same again.
  const std::vector<std::string> sets = {b + "+" + p, b, b + "+" + c + "+" + p + "+" + s,
                                          s, b + "+" + p, c};
  StackArena arena;
  size_t capacityAfterLargest = 0;
  for (size_t k = 0; k < sets.size(); ++k) {
    std::vector<SpecStep> ownSteps;
    std::vector<SpecStep> arenaSteps;
    std::string ownName;
    std::string arenaName;
    auto own = mergeFileSpec(sets[k].c_str(), PathSyntax::Posix, &ownName, &ownSteps);
    auto onArena =
        mergeFileSpec(sets[k].c_str(), PathSyntax::Posix, &arenaName, &arenaSteps, arena);
    EXPECT_EQ(arenaName, ownName) << sets[k];
    EXPECT_EQ(arenaSteps == ownSteps, true) << sets[k];
    EXPECT_EQ(arenaSteps.empty(), k == 1 || k == 3) << sets[k];
    EXPECT_EQ(onArena->wadCount(), own->wadCount()) << sets[k];
    EXPECT_EQ(merged(*onArena, names), merged(*own, names)) << sets[k];
    // The groups after the largest find room in the blocks it left.
    if (k == 2) capacityAfterLargest = arena.capacity();
    if (k > 2) {
      EXPECT_EQ(arena.capacity(), capacityAfterLargest) << sets[k];
    }
  }
}

}  // namespace
}  // namespace varnek
