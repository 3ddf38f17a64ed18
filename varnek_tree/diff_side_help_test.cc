#include "varnek_tree/diff_side_help.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "varnek_tree/ordered_jobs.h"

namespace varnek::cli {
namespace {

// Many callers at once, with and without helpers: each call runs both of
// its parts exactly once, and both are done when it returns.
TEST(SideHelpers, EveryCallRunsBothPartsOnceBeforeItReturns) {
  for (unsigned helperCount : {0u, 1u, 4u}) {
    SideHelpers helpers(helperCount);
    constexpr size_t kCalls = 200;
    std::vector<std::atomic<int>> firsts(kCalls), seconds(kCalls);
    std::vector<int> seenAtReturn(kCalls, 0);
    runOrdered(
        kCalls, 8,
        [&](size_t, size_t item) {
          helpers.runBoth([&] { ++firsts[item]; }, [&] { ++seconds[item]; });
          seenAtReturn[item] = firsts[item] + seconds[item];
        },
        [](size_t, size_t) {});
    for (size_t item = 0; item < kCalls; ++item) {
      EXPECT_EQ(firsts[item], 1) << helperCount << " helpers, call " << item;
      EXPECT_EQ(seconds[item], 1) << helperCount << " helpers, call " << item;
      EXPECT_EQ(seenAtReturn[item], 2) << helperCount << " helpers, call " << item;
    }
  }
}

// With a helper free, the second part runs on it while the first runs:
// this first part returns only once the second has started elsewhere (a
// helper that never took it would hang the test).
TEST(SideHelpers, AFreeHelperTakesTheSecondPartAtOnce) {
  SideHelpers helpers(1);
  if (helpers.threads() == 0) GTEST_SKIP() << "no thread could be started";
  std::atomic<bool> secondStarted{false};
  std::thread::id firstThread, secondThread;
  helpers.runBoth(
      [&] {
        firstThread = std::this_thread::get_id();
        while (!secondStarted) std::this_thread::yield();
      },
      [&] {
        secondThread = std::this_thread::get_id();
        secondStarted = true;
      });
  EXPECT_NE(firstThread, secondThread);
}

}  // namespace
}  // namespace varnek::cli
