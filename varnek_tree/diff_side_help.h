// Spare threads that take one side of a level's comparison by leaves while
// the thread that compares the level does the other: a large level's two
// trees are cut into polygons at once, so that the run does not wait on
// its largest level alone.
#ifndef VARNEK_VARNEK_TREE_DIFF_SIDE_HELP_H
#define VARNEK_VARNEK_TREE_DIFF_SIDE_HELP_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "common/thread_start.h"

namespace varnek::cli {

class SideHelpers {
 public:
  /// Starts `count` threads, fewer when the system refuses some (none is
  /// fine: then runBoth runs both parts on its caller).
  explicit SideHelpers(unsigned count);
  /// Joins the threads; no runBoth may be running.
  ~SideHelpers();
  SideHelpers(const SideHelpers&) = delete;
  SideHelpers& operator=(const SideHelpers&) = delete;

  /// Runs `first` on the calling thread and `second` on a helper that is
  /// free by then, or on the calling thread after `first` when none took
  /// it; returns once both are done.  Any number of threads may call it at
  /// once.
  void runBoth(const std::function<void()>& first, const std::function<void()>& second);

  /// The threads that started.
  size_t threads() const { return threads_.size(); }

 private:
  struct Task {
    const std::function<void()>* body = nullptr;
    bool taken = false;
    bool done = false;
  };
  void serve();

  std::mutex mutex_;
  std::condition_variable posted_, finished_;
  std::deque<Task*> waiting_;
  bool stopping_ = false;
  std::vector<StartedThread*> threads_;
};

}  // namespace varnek::cli

#endif
