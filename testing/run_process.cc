/*
 * Starts a program with fork and execv and collects its output through two pipes until both reach
 * end of file, then reaps it with waitpid. Both pipes are polled together, because a program
 * blocked on one full pipe would never finish while the parent waited on the other.
 */
#include "testing/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnek::testing {

ProcessResult runProcess(const std::vector<std::string>& argv, Streams streams,
                         std::chrono::milliseconds limit) {
  ProcessResult result;
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
  pid_t child = fork();
  if (child == 0) {
    // Makes the child the leader of a process group numbered like its pid, which is what
    // kill(-child) below aims at.
    setsid();
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(streams == Streams::Merged ? outPipe[1] : errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent held these write ends, its reads would never see end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  const auto end = std::chrono::steady_clock::now() + limit;
  while (open > 0) {
    int timeout = -1;
    if (limit > limit.zero() && !result.killed) {
      // Rounded up, so 0.4 ms left waits 1 ms instead of counting as expired.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left <= left.zero()) {
        // The whole session: the program and anything it started, whose
        // ends of the pipes would keep them open.
        if (kill(-child, SIGKILL) != 0) kill(child, SIGKILL);
        result.killed = true;
      } else {
        timeout = static_cast<int>(left.count());
      }
    }
    if (poll(fds, 2, timeout) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string varnekBinary() {
#ifdef VARNEK_BINARY
  return VARNEK_BINARY;
#else
  return "varnek";
#endif
}

}  // namespace varnek::testing
