// Starting and joining threads, behind one small interface: the platform
// calls live in thread_start_posix.cc and thread_start_win32.cc, one of
// which the build picks.  Unlike std::thread, a thread that cannot be
// started is a status, not an abort in a build without exceptions.
#ifndef VARNEK_COMMON_THREAD_START_H
#define VARNEK_COMMON_THREAD_START_H

namespace varnek {

/// A thread that startThread started, until joinThread joins it.
struct StartedThread;

/// Runs `run(context)` on a new thread.  Where the system lets a thread's
/// first processor be chosen, the thread starts on another processor than
/// the calling thread's, and may go anywhere the caller may once it runs.
/// Null when no thread could be started (too many threads, no memory for
/// its stack); nothing runs then.
StartedThread* startThread(void (*run)(void* context), void* context);

/// Waits until the thread has returned from `run`, and frees it.
void joinThread(StartedThread* thread);

}  // namespace varnek

#endif
