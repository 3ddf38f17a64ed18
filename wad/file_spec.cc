/*
 * Opens the WAD files named in a '+'-separated list and stacks them. Each part gets its default
 * extension, is opened, then offered to the stack; a failure is recorded as a step and the parts
 * after it are still tried. The caller therefore learns of trouble from `steps`, not from the
 * returned pointer, which is an empty stack when `files` is null.
 */
#include "wad/file_spec.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace varnek {

namespace {

bool isSeparator(char c, PathSyntax syntax) {
  return c == '\\' || (syntax == PathSyntax::Posix && c == '/');
}

}  // namespace

std::string withDefaultExtension(std::string_view name, PathSyntax syntax) {
  std::string result(name);
  size_t dot = name.rfind('.');
  bool hasExtension = dot != std::string_view::npos;
  // Only a dot after the last separator counts: under Posix `maps.d/doom` becomes
  // `maps.d/doom.wad`, while `doom.` stays as it is.
  for (size_t i = hasExtension ? dot + 1 : name.size(); i < name.size(); ++i) {
    if (isSeparator(name[i], syntax)) hasExtension = false;
  }
  if (!hasExtension) result += ".wad";
  return result;
}

std::string_view baseName(std::string_view name, PathSyntax syntax) {
  for (size_t i = name.size(); i > 0; --i) {
    if (isSeparator(name[i - 1], syntax)) return name.substr(i);
  }
  return name;
}

namespace {

std::unique_ptr<WadStack> openInto(std::unique_ptr<WadStack> stack, const char* files,
                                   PathSyntax syntax, std::string* displayName,
                                   std::vector<SpecStep>* steps) {
  displayName->clear();
  steps->clear();
  if (files == nullptr) return stack;

  forEachToken(files, '+', [&](std::string_view part) {
    std::string fileName = withDefaultExtension(part, syntax);
    WadStack& into = *stack;
    auto wad = std::make_unique<WadFile>(
        fileName, [&into](uint32_t lumpCount) { return into.directoryRoom(lumpCount); });
    if (wad->status != OpenStatus::Ok) {
      SpecStep& step = steps->emplace_back();
      step.kind = SpecStepKind::Unopened;
      step.fileName = std::move(fileName);
      step.status = wad->status;
      // Copied because `wad`, and its header with it, is destroyed on return.
      std::copy(std::begin(wad->header.kind), std::end(wad->header.kind), step.headerKind);
      return;
    }
    // Announced before the type check, also for a WAD that is then refused.
    if (stack->wadCount() > 0) {
      SpecStep& step = steps->emplace_back();
      step.kind = SpecStepKind::Merging;
      step.fileName = fileName;
      // The name as it was before this file joins: for `a+b` it is `a.wad`, and `displayName` ends
      // as `a.wad+b.wad`.
      step.mergedInto = *displayName;
    }
    if (stack->add(wad)) {
      if (!displayName->empty()) *displayName += '+';
      *displayName += baseName(fileName, syntax);
      return;
    }
    SpecStep& step = steps->emplace_back();
    step.kind = SpecStepKind::Refused;
    step.fileName = std::move(fileName);
    step.stackStyle = stack->style;
  });
  return stack;
}

}  // namespace

std::unique_ptr<WadStack> mergeFileSpec(const char* files, PathSyntax syntax,
                                        std::string* displayName, std::vector<SpecStep>* steps) {
  return openInto(std::make_unique<WadStack>(), files, syntax, displayName, steps);
}

std::unique_ptr<WadStack> mergeFileSpec(const char* files, PathSyntax syntax,
                                        std::string* displayName, std::vector<SpecStep>* steps,
                                        StackArena& arena) {
  // Cleared before the new stack is built on it, so that each call starts from an empty arena.
  arena.clear();
  return openInto(std::make_unique<WadStack>(arena), files, syntax, displayName, steps);
}

}  // namespace varnek
