#include "common/thread_start.h"

#include <process.h>
#include <windows.h>

#include <new>

namespace varnek {

struct StartedThread {
  HANDLE handle = nullptr;
  void (*run)(void*) = nullptr;
  void* context = nullptr;
};

namespace {

unsigned __stdcall threadMain(void* started) {
  StartedThread* thread = static_cast<StartedThread*>(started);
  thread->run(thread->context);
  return 0;
}

}  // namespace

// Windows places a new thread on an idle processor itself: nothing to ask.
// _beginthreadex, not CreateThread, so that the C runtime sets up its own
// state for the thread.
StartedThread* startThread(void (*run)(void* context), void* context) {
  StartedThread* thread = new (std::nothrow) StartedThread;
  if (thread == nullptr) return nullptr;
  thread->run = run;
  thread->context = context;
  thread->handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, threadMain, thread, 0, nullptr));
  if (thread->handle == nullptr) {
    delete thread;
    return nullptr;
  }
  return thread;
}

void joinThread(StartedThread* thread) {
  if (thread == nullptr) return;
  WaitForSingleObject(thread->handle, INFINITE);
  CloseHandle(thread->handle);
  delete thread;
}

}  // namespace varnek
