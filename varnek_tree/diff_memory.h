// How the allocator treats the memory that diff --regions frees, behind one
// small interface: the platform calls live in diff_memory_posix.cc and
// diff_memory_win32.cc, one of which the build picks.
#ifndef VARNEK_VARNEK_TREE_DIFF_MEMORY_H
#define VARNEK_VARNEK_TREE_DIFF_MEMORY_H

namespace varnek::cli {

/// Has the allocator keep what the process frees for its next allocations,
/// up to blocks of 32 MiB, and grow its heaps a few megabytes at a time,
/// rather than hand memory back to the system and map it afresh: every
/// level's polygons and area sums take and free blocks of a few hundred
/// kilobytes on each thread, and each unmapping or change of protection
/// holds up the page faults of all the threads.  Peak memory stays what the
/// levels in flight hold, plus up to the growth step per thread.  A system
/// whose allocator takes no such advice changes nothing.
void keepFreedMemory();

}  // namespace varnek::cli

#endif
