#include "varnek_tree/ordered_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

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

TEST(OrderedJobs, NoItemsAndMoreThreadsThanItems) {
  int calls = 0;
  runOrdered(0, 4, [&](size_t, size_t) { ++calls; }, [&](size_t, size_t) { ++calls; });
  EXPECT_EQ(calls, 0);
  std::string order;
  runOrdered(3, 16, [](size_t, size_t) {}, [&](size_t, size_t item) { order += std::to_string(item); });
  EXPECT_EQ(order, "012");
  EXPECT_GE(defaultJobs(), 1u);
}

}  // namespace
}  // namespace varnek::cli
