/*
 * Joins merging and reporting: mergeFileSpec builds the stack and records its steps, then
 * renderClassicOpen turns those steps and the final WAD count into messages. Both overloads run
 * the same sequence and differ only in whether the caller supplies the arena.
 */
#include "driver/open_spec.h"

#include <vector>

#include "render/classic_open.h"

namespace varnek {

std::unique_ptr<WadStack> openFileSpec(const char* files, std::string* displayName,
                                       Output& output, PathSyntax syntax) {
  std::vector<SpecStep> steps;
  std::unique_ptr<WadStack> stack = mergeFileSpec(files, syntax, displayName, &steps);
  renderClassicOpen(steps, stack->wadCount(), output);
  return stack;
}

std::unique_ptr<WadStack> openFileSpec(const char* files, std::string* displayName,
                                       Output& output, PathSyntax syntax, StackArena& arena) {
  std::vector<SpecStep> steps;
  std::unique_ptr<WadStack> stack = mergeFileSpec(files, syntax, displayName, &steps, arena);
  renderClassicOpen(steps, stack->wadCount(), output);
  return stack;
}

}  // namespace varnek
