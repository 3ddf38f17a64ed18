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
  // A thread without an item is woken once this many may start, and wakes
  // another only while as many are left: so only as many threads wake as
  // keep up with the emits, and each does several items for its wake-up.
  // Stats of 100,000 tiny levels on fifteen threads: 0.65 s so, 3.9 s
  // with every thread woken at every item, 1.2 s on one thread.
  const size_t wakeAt = jobs;
  std::mutex mutex;
  std::condition_variable slotFreed, nextDone;
  // Threads waiting on slotFreed and not yet woken: a thread woken is
  // counted out by the one that wakes it, so that none is woken twice
  // before it has run.
  size_t idle = 0;
  bool emitterWaits = false;  // the calling thread waiting on nextDone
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
  // The items that may start and are not started.
  auto startable = [&]() -> size_t { return (count < emitted + slots ? count : emitted + slots) - taken; };
  // Wakes a thread without an item, with the lock held on entry and on
  // return; the lock is let go for the wake-up, so that the woken thread
  // does not wake only to wait for it.
  auto wakeOne = [&](std::unique_lock<std::mutex>& lock) {
    --idle;
    lock.unlock();
    slotFreed.notify_one();
    lock.lock();
  };
  // Marks `item` done, with the lock held, and wakes the calling thread
  // when it waits for this one.
  auto finish = [&](std::unique_lock<std::mutex>& lock, size_t item) {
    done[item % slots] = 1;
    if (item != emitted || !emitterWaits) return;
    emitterWaits = false;
    lock.unlock();
    nextDone.notify_one();
    lock.lock();
  };
  auto workOn = [&](std::unique_lock<std::mutex>& lock, size_t item) {
    lock.unlock();
    work(item % slots, item);
    lock.lock();
    finish(lock, item);
  };

  auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (taken < count) {
      const size_t item = take();
      if (item == count) {
        ++idle;
        slotFreed.wait(lock);
        continue;
      }
      if (idle != 0 && startable() >= wakeAt) wakeOne(lock);
      workOn(lock, item);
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
      // Also when the next item is not done, so that no slot stays unused
      // while this thread works or waits.
      const size_t free = startable();
      if (idle != 0 && free != 0 && (free >= wakeAt || done[emitted % slots] == 0)) wakeOne(lock);
    } else if ((item = take()) != count) {
      workOn(lock, item);
    } else {
      emitterWaits = true;
      nextDone.wait(lock);
    }
  }
  // Threads that found every item taken wait for nothing more.
  slotFreed.notify_all();
  lock.unlock();
  for (StartedThread* thread : threads) joinThread(thread);
}

}  // namespace varnek::cli
