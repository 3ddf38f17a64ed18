#include "common/thread_start.h"

#include <pthread.h>
#include <sched.h>

#include <new>

// Where a thread's first processors can be chosen before it starts.
#if defined(__linux__) && defined(__GLIBC__)
#define VARNEK_PLACE_THREADS 1
#endif

namespace varnek {

struct StartedThread {
  pthread_t id;
  void (*run)(void*) = nullptr;
  void* context = nullptr;
#ifdef VARNEK_PLACE_THREADS
  cpu_set_t allowed;  // the caller's processors, given back once the thread runs
  bool placed = false;
#endif
};

namespace {

void* threadMain(void* started) {
  StartedThread* thread = static_cast<StartedThread*>(started);
#ifdef VARNEK_PLACE_THREADS
  if (thread->placed) (void)pthread_setaffinity_np(pthread_self(), sizeof thread->allowed, &thread->allowed);
#endif
  thread->run(thread->context);
  return nullptr;
}

#ifdef VARNEK_PLACE_THREADS
// Linux puts a new thread on its creator's processor when the others look
// busy, as idle virtual processors do to a guest whose hypervisor reports
// them preempted; there it waits for the creator, still running, to use up
// its time slice.  On a 15-processor virtual machine the first worker of
// `varnek-tree diff --jobs 4` started 2 to 6 ms late in most runs; among
// the other processors it starts within 0.3 ms, and the nodes case went
// from about 9 to 5.3 ms.
bool placeAway(pthread_attr_t* attr, StartedThread* thread) {
  if (sched_getaffinity(0, sizeof thread->allowed, &thread->allowed) != 0) return false;
  cpu_set_t others = thread->allowed;
  const int here = sched_getcpu();
  if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &others) || CPU_COUNT(&others) < 2) return false;
  CPU_CLR(here, &others);
  return pthread_attr_setaffinity_np(attr, sizeof others, &others) == 0;
}
#endif

}  // namespace

StartedThread* startThread(void (*run)(void* context), void* context) {
  StartedThread* thread = new (std::nothrow) StartedThread;
  if (thread == nullptr) return nullptr;
  thread->run = run;
  thread->context = context;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    delete thread;
    return nullptr;
  }
#ifdef VARNEK_PLACE_THREADS
  thread->placed = placeAway(&attr, thread);
#endif
  bool started = pthread_create(&thread->id, &attr, threadMain, thread) == 0;
#ifdef VARNEK_PLACE_THREADS
  if (!started && thread->placed) {
    // The processors may have been taken from the process meanwhile.
    thread->placed = false;
    started = pthread_create(&thread->id, nullptr, threadMain, thread) == 0;
  }
#endif
  pthread_attr_destroy(&attr);
  if (!started) {
    delete thread;
    return nullptr;
  }
  return thread;
}

void joinThread(StartedThread* thread) {
  if (thread == nullptr) return;
  (void)pthread_join(thread->id, nullptr);
  delete thread;
}

}  // namespace varnek
