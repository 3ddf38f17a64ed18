/*
 * Joins runBoth and the helper threads by a queue of pointers to tasks on their callers' stacks. A
 * task leaves the queue under mutex_, either taken by a helper or withdrawn by its caller, so its
 * body runs once.
 */
#include "varnek_tree/diff_side_help.h"

#include <algorithm>

namespace varnek::cli {

SideHelpers::SideHelpers(unsigned count) {
  threads_.reserve(count);
  for (unsigned k = 0; k < count; ++k) {
    StartedThread* thread = startThread([](void* self) { static_cast<SideHelpers*>(self)->serve(); }, this);
    if (thread == nullptr) break;
    threads_.push_back(thread);
  }
}

SideHelpers::~SideHelpers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  posted_.notify_all();
  for (StartedThread* thread : threads_) joinThread(thread);
}

void SideHelpers::serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    posted_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    // Empty here means stopping; tasks still queued are served first.
    if (waiting_.empty()) return;
    Task* task = waiting_.front();
    waiting_.pop_front();
    task->taken = true;
    lock.unlock();
    (*task->body)();
    lock.lock();
    // Set under the lock, after the last use of the body: the caller may return on seeing it,
    // which ends the task's life.
    task->done = true;
    // Callers share finished_, so all wake and look at their own task.
    finished_.notify_all();
  }
}

void SideHelpers::runBoth(const std::function<void()>& first, const std::function<void()>& second) {
  if (threads_.empty()) {
    first();
    second();
    return;
  }
  Task task;
  task.body = &second;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(&task);
  }
  posted_.notify_one();
  first();
  std::unique_lock<std::mutex> lock(mutex_);
  if (!task.taken) {
    // Every helper was busy (or not awake yet): waiting for one would only
    // add its wake-up to the level's time.
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &task));
    lock.unlock();
    second();
    return;
  }
  finished_.wait(lock, [&] { return task.done; });
}

}  // namespace varnek::cli
