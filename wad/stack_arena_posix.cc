#include <sys/mman.h>

#include <cstdint>

#include "wad/stack_arena.h"

namespace varnek {

namespace {

constexpr uintptr_t kPage = 4096;

}  // namespace

void prefaultPages(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // Only whole pages inside the range: a page that is shared with memory
  // the call was not told about is left to its first write.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
  if (data == nullptr || end <= start) return;
  // A kernel without the call (before Linux 5.14) refuses it, and the
  // pages then come with their first writes, as they always did.
  (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace varnek
