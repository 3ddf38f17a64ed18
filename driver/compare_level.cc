#include "driver/compare_level.h"

#include <memory>

#include "compare/tree_compare.h"
#include "tree/classic_level.h"
#include "render/classic_report.h"
#include "render/classic_validation.h"

namespace varnek {

namespace {

// Loads the level and tells what its loading found.
std::unique_ptr<Level> loadFrom(WadStack& stack, const char* name, Output& output,
                                LevelStorage* storage) {
  const StackEntry* item = findItem(stack, name);
  auto level = std::make_unique<Level>(item ? stack.wadOf(*item) : nullptr, name, storage);
  renderClassicLoad(*level, output);
  return level;
}

}  // namespace

int32_t compareLevel(WadStack& stack1, WadStack& stack2, const char* name, ConsoleOutput& output,
                     CompareStorage* storage) {
  output.print(Stream::Console, "\r  %-*.*s: ", 8, 8, name);
  output.saveStatusPosition();

  int32_t result = -1;
  const char* status = "This level is not valid... ";
  std::unique_ptr<Level> level1 = loadFrom(stack1, name, output, storage ? &storage->first : nullptr);
  std::unique_ptr<Level> level2;
  if (classicValid(*level1, output)) {
    level2 = loadFrom(stack2, name, output, storage ? &storage->second : nullptr);
    if (classicValid(*level2, output)) {
      // The walk takes each node in its canonical form as it reaches it
      // (compare/tree_compare.h), so the arrays are not normalized first.
      // The root of a tree is its last node, as a child reference.
      const int32_t root1 = static_cast<int32_t>(level1->nodes.size()) - 1;
      const int32_t root2 = static_cast<int32_t>(level2->nodes.size()) - 1;
      // Each difference is written as the walk finds it: a hostile tree
      // can hold tens of thousands, each with a path as long.
      result = walkClassicDifferences(level1->nodes, level2->nodes, root1, root2,
                                      classicReportSink(output));
      status = result == 0 ? "NODES Match" : nullptr;
    }
  }
  if (status != nullptr) output.writeStatus(status);
  output.write(Stream::Console, "\r\n", 2);
  level2.reset();
  level1.reset();
  return result;
}

}  // namespace varnek
