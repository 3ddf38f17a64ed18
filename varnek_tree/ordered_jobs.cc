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
    if (done[slot] != 0) {
      done[slot] = 0;
      lock.unlock();
      emit(slot, emitted);
      lock.lock();
      ++emitted;
      changed.notify_all();
    } else if (next < count && next < emitted + slots) {
      const size_t item = next++;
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
