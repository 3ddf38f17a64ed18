#include "common/memory.h"

#include <sys/mman.h>

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>

namespace varnek {

namespace {

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// The whole `unit`-aligned pieces of the range, or false when none is.
bool wholeUnits(void* data, size_t bytes, uintptr_t unit, uintptr_t* start, uintptr_t* end) {
  *start = (reinterpret_cast<uintptr_t>(data) + unit - 1) & ~(unit - 1);
  *end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(unit - 1);
  return data != nullptr && *start < *end;
}

}  // namespace

void adviseHugePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // madvise wants a page-aligned start; only whole huge pages can be backed
  // by one, so the range is cut to those.
  uintptr_t start = 0, end = 0;
  if (!wholeUnits(data, bytes, kHugePage, &start, &end)) return;
  // A refusal (no huge pages here, or memory the call does not take) leaves
  // ordinary pages, which is all that is asked for.
  (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void prefaultPages(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // Only whole pages inside the range: a page that is shared with memory
  // the call was not told about is left to its first write.
  uintptr_t start = 0, end = 0;
  if (!wholeUnits(data, bytes, kPage, &start, &end)) return;
  // A kernel without the call (before Linux 5.14) refuses it, and the
  // pages then come with their first writes, as they always did.
  (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

void keepFreedMemory() {
#if defined(__GLIBC__)
  // glibc maps blocks from 128 KiB on of their own and unmaps them when
  // freed, gives a heap's free top back from 128 KiB on, and grows a
  // thread's heap 128 KiB at a time (an mprotect each: 540 of them in
  // diff --regions of freedoom2, 40 with 4 MiB).  32 MiB is the largest
  // mapping threshold it takes.  A refusal leaves its defaults, which are
  // only slower.
  (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, 1 << 30);
  (void)mallopt(M_TOP_PAD, 4 << 20);
#endif
}

}  // namespace varnek
