#include "driver/run.h"

#include <memory>
#include <string>

#include "driver/compare_level.h"
#include "driver/level_select.h"
#include "driver/open_spec.h"

namespace varnek {

namespace {

constexpr int kEscape = 27;

void printUsage(Output& output) {
  output.print(Stream::Err,
               "Usage: varnek {-options} filename1[.wad] filename2[.wad] [level{+level}]\n");
  output.print(Stream::Err, "\n");
  output.print(Stream::Err, "     -x+ turn on option   -x- turn off option  %c = default\n",
               static_cast<char>(0xFB));
  output.print(Stream::Err, "\n");
  output.print(Stream::Err, "     level - ExMy for DOOM / Heretic\n");
  output.print(Stream::Err, "             MAPxx for DOOM II / HEXEN\n");
}

// The total wraps like the 32-bit sum it has always been, without the
// undefined behaviour of a signed overflow.
int32_t addToTotal(int32_t total, int32_t result) {
  return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(result));
}

void compareGroup(WadStack& stack1, WadStack& stack2, const LevelList& levels, ConsoleOutput& output,
                  const ConsoleControl& console, int32_t* total, bool* failed) {
  // The levels of a group reuse one another's memory.
  CompareStorage storage;
  for (const auto& name : levels) {
    int32_t result = compareLevel(stack1, stack2, name.data(), output, &storage);
    if (result < 0) *failed = true;
    *total = addToTotal(*total, result);
    // Keys are looked at only between levels: Escape never cuts one short.
    if (console.keyWaiting() && console.readKey() == kEscape) break;
  }
}

}  // namespace

int32_t runComparison(int argc, char* const* argv, ConsoleOutput& output, const ConsoleControl& console,
                      PathSyntax syntax) {
  output.print(Stream::Err, "Compare Version %s\n\n", "1.0");
  if (argc <= 1) {
    printUsage(output);
    return -1;
  }
  // The console records its state from the screen as it stands, banner included.
  output.flush();
  console.init();
  // A key typed before the run never ends the first group.
  while (console.keyWaiting()) console.readKey();

  int32_t total = 0;
  // Set by every failure, so that no sum of results can hide them all: one
  // invalid level (-1) and one difference (+1) add up to 0, the status of a
  // clean match.
  bool failed = false;
  int i = 1;
  std::string displayName1;
  std::string displayName2;
  LevelList levels;
  // One arena per side, whose pages each group takes over from the last.
  StackArena arena1;
  StackArena arena2;
  while (true) {
    // Options exist only in the Windows syntax; on POSIX '/' starts a path.
    if (syntax == PathSyntax::Windows) {
      while (argv[i] != nullptr && argv[i][0] == '/') ++i;
    }
    std::unique_ptr<WadStack> stack1 = openFileSpec(argv[i], &displayName1, output, syntax, arena1);
    if (stack1->wadCount() == 0) {
      total = -1000;
      failed = true;
      break;
    }
    const char* secondSpec = argv[i + 1];
    std::unique_ptr<WadStack> stack2 = openFileSpec(secondSpec, &displayName2, output, syntax, arena2);
    if (stack2->wadCount() == 0) {
      total = -1000;
      failed = true;
      break;
    }
    output.print(Stream::Console, "Comparing: %s and %s\r\n\n", displayName1.c_str(),
                 displayName2.c_str());
    bool selectionFailed = false;
    int next = selectLevels(argv, i + 2, &levels, *stack1, output, &selectionFailed);
    if (selectionFailed) failed = true;
    if (levels.empty()) {
      output.print(Stream::Err, "Unable to find any valid levels in %s\n", displayName1.c_str());
      failed = true;
      break;
    }
    compareGroup(*stack1, *stack2, levels, output, console, &total, &failed);
    output.write(Stream::Console, "\r\n", 2);
    stack2.reset();
    stack1.reset();
    i = next;
    if (argv[i] == nullptr) break;
  }
  output.flush();
  console.restore();
  return failed && total == 0 ? -1 : total;
}

}  // namespace varnek
