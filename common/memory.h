// Memory advice to the system, behind one small interface: the platform
// calls live in memory_posix.cc and memory_win32.cc, one of which the build
// picks.
#ifndef VARNEK_COMMON_MEMORY_H
#define VARNEK_COMMON_MEMORY_H

#include <cstddef>

namespace varnek {

/// Asks the system to back the memory from `data` on for `bytes` bytes with
/// huge pages where it grants them, before the memory is first touched: a
/// large table or directory then takes one page fault per 2 MiB instead of
/// one per 4 KiB.  Only the whole huge pages inside the range are advised;
/// a small range, a system without them, or a refusal changes nothing.
/// Nothing is ever read or written.
void adviseHugePages(void* data, size_t bytes);

/// Has the system back the whole pages of the `bytes` bytes at `data` now,
/// in one call, rather than with a page fault each as they are first
/// written: only for memory about to be written throughout, since every
/// page of it becomes resident.  Nothing is read or written; a system
/// without the call changes nothing.
void prefaultPages(void* data, size_t bytes);

/// Has the allocator keep what the process frees for its next allocations,
/// up to blocks of 32 MiB, and grow its heaps a few megabytes at a time,
/// rather than hand memory back to the system and map it afresh: for a run
/// whose threads take and free blocks of a few hundred kilobytes for every
/// level, where each unmapping or change of protection holds up the page
/// faults of all the threads.  Peak memory stays what is in use, plus up to
/// the growth step per thread.  An allocator that takes no such advice
/// changes nothing.
void keepFreedMemory();

}  // namespace varnek

#endif
