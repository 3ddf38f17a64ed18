// Running the tool as a child process: its exit status, its standard error,
// its standard output (whole, or handed over piece by piece), and what the
// kernel counted for it (peak resident memory, time).
#ifndef VARNEK_TESTS_HOSTILE_PROCESS_H
#define VARNEK_TESTS_HOSTILE_PROCESS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varnek::testing {

struct ProcessResult {
  bool started = false;
  bool timedOut = false;   // killed after the time limit
  int exitStatus = -1;     // -1 when it did not exit normally
  int signal = 0;          // the signal that ended it, if any
  std::string out;         // standard output, unless a consumer took it
  std::string err;
  uint64_t outBytes = 0;
  long maxRssKb = 0;       // peak resident set of the program
  double seconds = 0;      // wall clock
};

/// Runs `program` with `args` in a session of its own (so it has no
/// terminal), with standard input empty.  `onOut`, when given, receives the
/// standard output as it comes instead of `out`.  The child is killed after
/// `timeLimitSeconds`.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         double timeLimitSeconds,
                         const std::function<void(const char*, size_t)>& onOut = {});

}  // namespace varnek::testing

#endif
