// Runs a program the way a user or a script would, for end-to-end tests:
// standard input from /dev/null, standard output and standard error kept.
#ifndef VARNEK_TESTING_RUN_PROCESS_H
#define VARNEK_TESTING_RUN_PROCESS_H

#include <chrono>
#include <string>
#include <vector>

namespace varnek::testing {

struct ProcessResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // the exit status, or -1 when killed by a signal
  int signal = 0;       // the signal that ended it, if any
  bool killed = false;  // still running at its time limit, and killed then
};

enum class Streams { Apart, Merged };

/// Runs `argv` (argv[0] is the program's path) in a new session, so that it
/// has no controlling terminal and its console text is dropped.  With
/// Streams::Merged standard error goes into the same pipe as standard output
/// (as `2>&1` does), and `out` holds both in the order they were written.
/// A `limit` above zero is a watchdog for a run that might never end (one
/// that waits on a FIFO): the program is killed once it has run that long,
/// and `killed` says so.
ProcessResult runProcess(const std::vector<std::string>& argv, Streams streams = Streams::Apart,
                         std::chrono::milliseconds limit = std::chrono::milliseconds::zero());

/// The varnek binary that the tests were built with.
std::string varnekBinary();

}  // namespace varnek::testing

#endif
