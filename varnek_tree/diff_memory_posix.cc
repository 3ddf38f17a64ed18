#include "varnek_tree/diff_memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace varnek::cli {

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

}  // namespace varnek::cli
