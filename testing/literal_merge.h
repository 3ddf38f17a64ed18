// The merge of a stack's WADs done the plain way, with a linear search of
// the merged directory for every entry, as an oracle for the tests and the
// fuzzer: the stack's indexed merge must build the same items and find the
// same first item of every name.  Quadratic, and meant to be.
#ifndef VARNEK_TESTING_LITERAL_MERGE_H
#define VARNEK_TESTING_LITERAL_MERGE_H

#include <cstdint>
#include <vector>

#include "wad/wad_file.h"
#include "wad/wad_stack.h"

namespace varnek::testing {

struct LiteralStack {
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  struct Item {
    WadFile* wad = nullptr;
    const LumpEntry* entry = nullptr;
    uint32_t groupSize = 0;
    uint32_t groupStart = 0;
  };
  std::vector<Item> items;
  std::vector<WadFile*> wads;

  /// The first item named `name` (sameLumpName), or kNone.
  uint32_t firstNamed(const char* name) const;
  /// Merges `wad`, which the stack accepted; `merge` is false for the
  /// stack's first WAD, which is taken as it is.
  void add(WadFile* wad, bool merge);
};

/// True when `stack` holds the items of `literal` in the same order, each
/// from the same WAD, and finds for every name of the added WADs'
/// directories the item that the literal merge finds first.
bool sameMergedDirectory(const WadStack& stack, const LiteralStack& literal);

}  // namespace varnek::testing

#endif
