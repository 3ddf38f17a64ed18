#include "varnek_tree/ordered_jobs.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace varnek::cli {

// Two slots per thread: every thread can hold one finished item while it
// works on the next, so that one slow item stalls no thread for long.
size_t orderedSlots(unsigned jobs) { return jobs < 2 ? 1 : 2 * static_cast<size_t>(jobs); }

unsigned defaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

void runOrdered(size_t count, unsigned jobs, const std::function<void(size_t slot, size_t item)>& work,
                const std::function<void(size_t slot, size_t item)>& emit) {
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
  size_t next = 0;     // the next item to work on
  size_t emitted = 0;  // items handed back
  std::vector<char> done(slots, 0);

  auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return next >= count || next < emitted + slots; });
      if (next >= count) return;
      const size_t item = next++;
      lock.unlock();
      work(item % slots, item);
      lock.lock();
      done[item % slots] = 1;
      changed.notify_all();
    }
  };
  const size_t threadCount = jobs < count ? jobs : count;
  std::vector<std::thread> threads;
  threads.reserve(threadCount);
  for (size_t k = 0; k < threadCount; ++k) threads.emplace_back(worker);

  for (size_t item = 0; item < count; ++item) {
    const size_t slot = item % slots;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return done[slot] != 0; });
      done[slot] = 0;
    }
    emit(slot, item);
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++emitted;
    }
    changed.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace varnek::cli
