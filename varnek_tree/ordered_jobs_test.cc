#include "varnek_tree/ordered_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Sanitizers reserve far more address space than any limit below allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARNEK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VARNEK_SANITIZED 1
#endif
#endif

namespace varnek::cli {
namespace {

// Items of uneven cost, so that later ones often finish first.
uint64_t busyWork(size_t item) {
  uint64_t value = item;
  for (size_t k = 0; k < (item % 7) * 20000; ++k) value = value * 6364136223846793005u + 1442695040888963407u;
  return value;
}

TEST(OrderedJobs, EmitsInItemOrderWithSlotsHeldAlone) {
  for (unsigned jobs : {1u, 2u, 8u}) {
    const size_t slots = orderedSlots(jobs);
    std::vector<uint64_t> results(slots);
    std::vector<std::atomic<int>> owners(slots);
    for (auto& owner : owners) owner = -1;
    std::atomic<bool> shared{false};
    std::vector<size_t> order;
    std::vector<uint64_t> emitted;
    runOrdered(
        100, jobs,
        [&](size_t slot, size_t item) {
          int none = -1;
          if (!owners[slot].compare_exchange_strong(none, static_cast<int>(item))) shared = true;
          results[slot] = busyWork(item);
        },
        [&](size_t slot, size_t item) {
          order.push_back(item);
          emitted.push_back(results[slot]);
          owners[slot] = -1;
        });
    ASSERT_EQ(order.size(), 100u) << jobs;
    for (size_t item = 0; item < 100; ++item) {
      EXPECT_EQ(order[item], item);
      EXPECT_EQ(emitted[item], busyWork(item));
    }
    EXPECT_FALSE(shared) << "a slot held by two items at once, jobs " << jobs;
  }
}

// With costs, the costliest item that may start starts first; every item
// is worked on once, in a slot of its own, and emitted in item order, also
// in runs far longer than the slots.
TEST(OrderedJobs, CostliestStartsFirstAndEmitsStayInOrder) {
  for (unsigned jobs : {2u, 3u, 8u}) {
    for (size_t count : {size_t{5}, size_t{200}}) {
      std::vector<uint64_t> costs(count);
      for (size_t item = 0; item < count; ++item) costs[item] = (item * 7919) % 13;
      costs[count / 2] = 100;
      const size_t slots = orderedSlots(jobs);
      // The first taken is the costliest of those the first slots hold
      // (the earliest of equals): item count / 2 in the short run.
      size_t costliest = 0;
      for (size_t item = 1; item < std::min(count, slots); ++item) {
        if (costs[item] > costs[costliest]) costliest = item;
      }
      if (count <= slots) {
        EXPECT_EQ(costliest, count / 2);
      }
      std::vector<std::atomic<int>> owners(slots);
      for (auto& owner : owners) owner = -1;
      std::vector<std::atomic<int>> worked(count);
      for (auto& times : worked) times = 0;
      std::atomic<bool> shared{false}, costliestBegun{false}, waitedInVain{false};
      std::vector<size_t> order;
      runOrdered(
          count, jobs,
          [&](size_t slot, size_t item) {
            int free = -1;
            if (!owners[slot].compare_exchange_strong(free, static_cast<int>(item))) shared = true;
            ++worked[item];
            // Threads run their items at once, so which work call comes
            // first tells nothing; but no other item may end before the
            // costliest has been taken, which happens first.  Taken last,
            // it would leave the others waiting out their time.
            if (item == costliest) {
              costliestBegun = true;
            } else {
              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
              while (!costliestBegun) {
                if (std::chrono::steady_clock::now() > until) {
                  waitedInVain = true;
                  break;
                }
                std::this_thread::yield();
              }
            }
            busyWork(item);
          },
          [&](size_t slot, size_t item) {
            order.push_back(item);
            owners[slot] = -1;
          },
          costs);
      ASSERT_EQ(order.size(), count);
      for (size_t item = 0; item < count; ++item) {
        EXPECT_EQ(order[item], item);
        EXPECT_EQ(worked[item], 1) << "item " << item;
      }
      EXPECT_FALSE(shared) << "jobs " << jobs << ", count " << count;
      EXPECT_FALSE(waitedInVain) << "the costliest was not taken first: jobs " << jobs << ", count " << count;
    }
  }
}

// Item 0 is held until the rest of the first slots are done, so that every
// other thread runs out of items and waits; once it ends, the threads must
// be woken again: the calling thread, on its first later item, waits for
// another thread to work on one.
TEST(OrderedJobs, ThreadsLeftWithoutItemsAreWokenAgain) {
  for (unsigned jobs : {2u, 3u, 8u}) {
    const size_t slots = orderedSlots(jobs);
    const size_t count = 8 * slots;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<size_t> firstDone{0}, othersLater{0};
    std::atomic<bool> waitedInVain{false}, callerWaited{false};
    std::vector<std::atomic<int>> worked(count);
    for (auto& times : worked) times = 0;
    std::vector<size_t> order;
    auto waitFor = [&](const std::atomic<size_t>& value, size_t wanted) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (value < wanted) {
        if (std::chrono::steady_clock::now() > until) {
          waitedInVain = true;
          return;
        }
        std::this_thread::yield();
      }
    };
    runOrdered(
        count, jobs,
        [&](size_t, size_t item) {
          ++worked[item];
          if (item == 0) {
            waitFor(firstDone, slots - 1);
          } else if (item < slots) {
            ++firstDone;
          } else if (std::this_thread::get_id() != caller) {
            ++othersLater;
          } else if (!callerWaited.exchange(true)) {
            waitFor(othersLater, 1);
          }
        },
        [&](size_t, size_t item) { order.push_back(item); });
    ASSERT_EQ(order.size(), count);
    for (size_t item = 0; item < count; ++item) {
      EXPECT_EQ(order[item], item);
      EXPECT_EQ(worked[item], 1) << "item " << item;
    }
    EXPECT_FALSE(waitedInVain) << "jobs " << jobs;
    EXPECT_GT(othersLater, 0u) << "no thread woke after the first slots, jobs " << jobs;
  }
}

TEST(OrderedJobs, NoItemsAndMoreThreadsThanItems) {
  int calls = 0;
  runOrdered(0, 4, [&](size_t, size_t) { ++calls; }, [&](size_t, size_t) { ++calls; });
  EXPECT_EQ(calls, 0);
  std::string order;
  runOrdered(3, 16, [](size_t, size_t) {}, [&](size_t, size_t item) { order += std::to_string(item); });
  EXPECT_EQ(order, "012");
  EXPECT_GE(defaultJobs(), 1u);
}

#if defined(__linux__) && !defined(VARNEK_SANITIZED)
// The address space held to a few MiB more than the process has: no new
// thread gets its stack, and the calling thread must do all the work,
// where a failed std::thread would end the process.
TEST(OrderedJobs, ThreadsThatCannotStartLeaveTheWorkToTheCaller) {
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
    std::fclose(statm);
    const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (4u << 20);
    const rlimit limit{room, room};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
    std::vector<size_t> order;
    order.reserve(64);
    runOrdered(64, 8, [](size_t, size_t) {}, [&](size_t, size_t item) { order.push_back(item); });
    if (order.size() != 64) _exit(5);
    for (size_t item = 0; item < order.size(); ++item) {
      if (order[item] != item) _exit(6);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the run ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
}  // namespace varnek::cli
