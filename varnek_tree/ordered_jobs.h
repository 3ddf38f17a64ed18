// Work on items 0 .. count - 1 spread over threads, the results handed back
// in item order: the reports of a run come out byte for byte as they do on
// one thread.
#ifndef VARNEK_VARNEK_TREE_ORDERED_JOBS_H
#define VARNEK_VARNEK_TREE_ORDERED_JOBS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace varnek::cli {

/// The slots that runOrdered uses for `jobs` threads: the items worked on
/// or waiting to be handed back at any one time.
size_t orderedSlots(unsigned jobs);

/// Calls work(slot, item) for every item, on `jobs` threads: the calling
/// thread and jobs - 1 of its own (none when `jobs` is 1 or `count` below
/// 2: then work and emit alternate on the calling thread), and
/// emit(slot, item) on the calling thread in item order, once the item's
/// work is done and every earlier item emitted.  `slot` is below orderedSlots(jobs) and is the item's
/// alone from the start of its work to the end of its emit, so results can
/// wait in an array of that many slots; no work starts more than that many
/// items ahead of emit.  Returns after the last emit, with the threads joined.
///
/// `costs`, when given (one per item), is the work an item is expected to
/// take: of the items within those slots, the costliest starts first, so
/// that a run of uneven items does not end waiting for a large one that
/// started last.  The emits stay in item order whatever the costs.
void runOrdered(size_t count, unsigned jobs, const std::function<void(size_t slot, size_t item)>& work,
                const std::function<void(size_t slot, size_t item)>& emit,
                const std::vector<uint64_t>& costs = {});

/// The default of --jobs: the number of cores, at least 1.
unsigned defaultJobs();

}  // namespace varnek::cli

#endif
