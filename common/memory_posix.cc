#include "common/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace varnek {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

}  // namespace

void adviseHugePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // madvise wants a page-aligned start; only whole huge pages can be backed
  // by one, so the range is cut to those.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  if (data == nullptr || end <= start) return;
  // A refusal (no huge pages here, or memory the call does not take) leaves
  // ordinary pages, which is all that is asked for.
  (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace varnek
