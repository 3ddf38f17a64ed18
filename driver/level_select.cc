/*
 * Splits the argument at '+' and lets its first part decide: a level name makes it an explicit
 * list, checked part by part; otherwise the stack's items are scanned for level names. Both paths
 * append to the same list and count errors.
 */
#include "driver/level_select.h"

#include <cstring>
#include <string>

#include "wad/file_spec.h"
#include "wad/names.h"

namespace varnek {

int selectLevels(char* const* argv, int index, LevelList* levels, const WadStack& stack1,
                 Output& output, bool* wroteError) {
  levels->clear();
  std::string list = argv[index] != nullptr ? argv[index] : "";
  for (char& c : list) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::vector<std::string> parts;
  // Empty pieces are dropped, so "+++" gives no parts and falls through to the directory scan.
  forEachToken(list, '+', [&](std::string_view part) { parts.emplace_back(part); });

  int errors = 0;
  int next = index;
  if (!parts.empty() && isLevelName(parts.front().c_str())) {
    next = index + 1;
    for (const std::string& part : parts) {
      if (!isLevelName(part.c_str())) {
        output.print(Stream::Err, "  %s is not a valid name for a level\n", part.c_str());
        ++errors;
      } else if (findItem(stack1, part.c_str()) == nullptr) {
        output.print(Stream::Err, "  Could not find %s\n", part.c_str());
        ++errors;
      } else {
        std::array<char, 8> name{};
        // The copy adds no NUL; a name shorter than eight characters gets it from the zeroed
        // array.
        std::memcpy(name.data(), part.c_str(), part.size());
        levels->push_back(name);
      }
    }
  } else {
    for (const StackEntry& item : stack1.items) {
      if (!isLevelName(item.entry->name)) continue;
      if (levels->size() >= kMaxDirectoryLevels) {
        output.print(Stream::Err, "ERROR: Too many levels in WAD - ignoring %.8s!\n",
                     item.entry->name);
        ++errors;
        // Scanning goes on, so that each level past the limit gets its own message.
        continue;
      }
      std::array<char, 8> name{};
      std::memcpy(name.data(), item.entry->name, 8);
      levels->push_back(name);
    }
  }
  if (errors != 0) output.write(Stream::Err, "\n", 1);
  *wroteError = errors != 0;
  return next;
}

}  // namespace varnek
