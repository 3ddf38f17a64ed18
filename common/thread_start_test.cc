/*
 * Checks that startThread runs its function exactly once per thread, finished by the time
 * joinThread returns, and on Linux with glibc that the running thread has its caller's whole
 * processor mask. Threads record into a Probe, read only after the join.
 */
#include "common/thread_start.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <pthread.h>
#include <sched.h>
#endif

namespace varnek {
namespace {

struct Probe {
  std::atomic<int> runs{0};
#if defined(__linux__) && defined(__GLIBC__)
  cpu_set_t mask;
  bool maskRead = false;
#endif
};

void probe(void* context) {
  Probe* p = static_cast<Probe*>(context);
#if defined(__linux__) && defined(__GLIBC__)
  p->maskRead = pthread_getaffinity_np(pthread_self(), sizeof p->mask, &p->mask) == 0;
#endif
  ++p->runs;
}

TEST(ThreadStart, EachThreadRunsItsWorkOnceBeforeTheJoinReturns) {
  // Sized once, since a Probe holds an atomic and cannot be moved, and the threads hold pointers
  // into the vector.
  std::vector<Probe> probes(8);
  std::vector<StartedThread*> threads;
  for (Probe& p : probes) threads.push_back(startThread(probe, &p));
  for (StartedThread* thread : threads) {
    ASSERT_NE(thread, nullptr);
    joinThread(thread);
  }
  for (const Probe& p : probes) EXPECT_EQ(p.runs.load(), 1);
}

#if defined(__linux__) && defined(__GLIBC__)
// The thread starts away from the caller's processor, but must not stay
// held off it: once running it may use every processor the caller may.
TEST(ThreadStart, ARunningThreadMayUseEveryProcessorOfItsCaller) {
  cpu_set_t caller;
  ASSERT_EQ(sched_getaffinity(0, sizeof caller, &caller), 0);
  for (int round = 0; round < 4; ++round) {
    Probe p;
    StartedThread* thread = startThread(probe, &p);
    ASSERT_NE(thread, nullptr);
    joinThread(thread);
    ASSERT_TRUE(p.maskRead);
    // A caller on processor 2 of 0 to 3 starts the thread on 0, 1 and 3; 3 of 4 here means the
    // mask was not given back.
    EXPECT_TRUE(CPU_EQUAL(&p.mask, &caller)) << "the thread has " << CPU_COUNT(&p.mask) << " of the caller's "
                                              << CPU_COUNT(&caller) << " processors";
  }
}
#endif

}  // namespace
}  // namespace varnek
