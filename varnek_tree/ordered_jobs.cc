#include "varnek_tree/ordered_jobs.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "common/thread_start.h"

namespace varnek::cli {

// Four slots per thread: a thread can finish a few items while an earlier
// one is still being worked on or emitted, so that neither it nor the
// calling thread waits; a thread that sleeps may take milliseconds to be
// woken on a machine with idle cores.
size_t orderedSlots(unsigned jobs) { return jobs < 2 ? 1 : 4 * static_cast<size_t>(jobs); }

unsigned defaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

void runOrdered(size_t count, unsigned jobs, const std::function<void(size_t slot, size_t item)>& work,
                const std::function<void(size_t slot, size_t item)>& emit, const std::vector<uint64_t>& costs) {
  if (jobs < 2 || count < 2) {
    for (size_t item = 0; item < count; ++item) {
      work(0, item);
      emit(0, item);
    }
    return;
  }
  const size_t slots = orderedSlots(jobs);
  std::mutex mutex;
  std::condition_variable changed;
  size_t lowest = 0;   // every item below it is started
  size_t taken = 0;    // items started
  size_t emitted = 0;  // items handed back
  // By slot, for the item in it: started, and done.  The items that may be
  // started, emitted .. emitted + slots - 1, each have a slot of their own.
  std::vector<char> started(slots, 0), done(slots, 0);

  // The first item not yet started among those that may start, then
  // lowest, unless `costs` names a costlier one; count when none may.
  auto firstFree = [&]() -> size_t {
    const size_t limit = count < emitted + slots ? count : emitted + slots;
    if (lowest < emitted) lowest = emitted;  // an emitted item's slot is another's now
    while (lowest < limit && started[lowest % slots] != 0) ++lowest;
    return lowest < limit ? lowest : count;
  };
  auto take = [&]() -> size_t {
    size_t item = firstFree();
    if (item == count) return count;
    if (!costs.empty()) {
      const size_t limit = count < emitted + slots ? count : emitted + slots;
      for (size_t other = item + 1; other < limit; ++other) {
        if (started[other % slots] == 0 && costs[other] > costs[item]) item = other;
      }
    }
    started[item % slots] = 1;
    ++taken;
    return item;
  };

  auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return taken >= count || firstFree() != count; });
      if (taken >= count) return;
      const size_t item = take();
      lock.unlock();
      work(item % slots, item);
      lock.lock();
      done[item % slots] = 1;
      changed.notify_all();
    }
  };
  // The calling thread is one of the `jobs`: it works on items too, and
  // emits each as soon as it and every earlier one are done.  New threads
  // may be slow to start, and the run goes on meanwhile; a thread that
  // cannot be started leaves its share to the others.
  const size_t helpers = (jobs < count ? jobs : count) - 1;
  std::vector<StartedThread*> threads;
  threads.reserve(helpers);
  for (size_t k = 0; k < helpers; ++k) {
    StartedThread* thread = startThread([](void* body) { (*static_cast<decltype(worker)*>(body))(); }, &worker);
    if (thread == nullptr) break;
    threads.push_back(thread);
  }

  std::unique_lock<std::mutex> lock(mutex);
  while (emitted < count) {
    const size_t slot = emitted % slots;
    size_t item = count;
    if (done[slot] != 0) {
      done[slot] = 0;
      lock.unlock();
      emit(slot, emitted);
      lock.lock();
      started[slot] = 0;
      ++emitted;
      changed.notify_all();
    } else if ((item = take()) != count) {
      lock.unlock();
      work(item % slots, item);
      lock.lock();
      done[item % slots] = 1;
    } else {
      changed.wait(lock);
    }
  }
  lock.unlock();
  for (StartedThread* thread : threads) joinThread(thread);
}

}  // namespace varnek::cli
