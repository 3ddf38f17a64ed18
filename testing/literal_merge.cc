/*
 * Merges WAD directories by scanning the whole merged list for each name, then checks a WadStack
 * against the result. add replaces or appends one entry at a time and moves a level's lumps as a
 * group with its marker. Items point into the WADs' directories, so those must stay alive and
 * unchanged while the items are used.
 */
#include "testing/literal_merge.h"

#include "wad/names.h"

namespace varnek::testing {

uint32_t LiteralStack::firstNamed(const char* name) const {
  for (uint32_t k = 0; k < items.size(); ++k) {
    if (sameLumpName(items[k].entry->name, name)) return k;
  }
  return kNone;
}

void LiteralStack::add(WadFile* wad, bool merge) {
  wads.push_back(wad);
  const uint32_t lumpCount = static_cast<uint32_t>(wad->directory.size());
  for (uint32_t cursor = 0; cursor < lumpCount; ++cursor) {
    const LumpEntry* entry = &wad->directory[cursor];
    // The search also sees items this WAD has already added, so a name repeated within a merged
    // WAD replaces its own earlier entry.
    const uint32_t replaced = merge ? firstNamed(entry->name) : kNone;
    uint32_t at;
    Item old;
    if (replaced != kNone) {
      old = items[replaced];
      items[replaced] = Item{wad, entry, 0, 0};
      at = replaced + 1;
    } else {
      items.push_back(Item{wad, entry, 0, 0});
      at = static_cast<uint32_t>(items.size());
    }
    if (!isLevelName(entry->name)) continue;
    uint32_t grouped = 0;
    for (const char* name : kLevelLumpNames) {
      if (findLump(uint64_t{cursor} + 1, *wad, uint64_t{cursor} + 11, name)) ++grouped;
    }
    // Same size: in place; a new level or another size: at the end.
    const bool overwrite = at != items.size() && grouped == old.groupSize;
    // If the old group has 10 lumps from item 41, a new group of 10 fills items 41 to 50. A group
    // of 11 goes to the end, and the old ten stay in the list.
    const uint32_t start = overwrite ? old.groupStart : static_cast<uint32_t>(items.size());
    if (!overwrite) items.resize(items.size() + grouped);
    for (uint32_t c = 0; c < grouped; ++c) {
      // Level lumps are placed by position: their names recur in other levels, so a search by name
      // could hit the wrong level.
      items[start + c] = Item{wad, &wad->directory[cursor + 1 + c], 0, 0};
    }
    items[at - 1].groupSize = grouped;
    items[at - 1].groupStart = start;
    cursor += grouped;
  }
}

bool sameMergedDirectory(const WadStack& stack, const LiteralStack& literal) {
  if (stack.items.size() != literal.items.size()) return false;
  for (size_t k = 0; k < stack.items.size(); ++k) {
    if (stack.items[k].entry != literal.items[k].entry) return false;
    if (stack.wadOf(stack.items[k]) != literal.items[k].wad) return false;
  }
  for (const WadFile* wad : literal.wads) {
    for (const LumpEntry& entry : wad->directory) {
      const uint32_t k = literal.firstNamed(entry.name);
      // The same k is valid in both lists, because the checks above found them equal in size and
      // order.
      const StackEntry* expected = k == LiteralStack::kNone ? nullptr : &stack.items[k];
      if (findItem(stack, entry.name) != expected) return false;
    }
  }
  return true;
}

}  // namespace varnek::testing
