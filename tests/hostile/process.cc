/*
 * Runs a program with its output on pipes, drains them under a time limit, and collects how it
 * ended, how long it took and its peak memory. runProcess does not start the program directly: it
 * executes this same binary with an environment variable set, and the constructor in that new
 * process forks, runs the program and ends as the program ended. Besides the two output pipes, a
 * third carries the memory figure back, and it is read only once the helper has been waited for.
 */
#include "tests/hostile/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnek::testing {

namespace {

constexpr const char* kHelperVariable = "VARNEK_SPAWN_HELPER";
constexpr int kUsageFd = 3;

// A child's peak memory as wait4 gives it also counts the memory its
// process had before exec, and a child forked from this test process starts
// with all of this process's memory.  So the test binary runs once more, as
// a small helper, before any test has allocated anything: the helper runs
// the program, waits for it and writes its peak to descriptor 3.
__attribute__((constructor)) void runAsHelper() {
  if (std::getenv(kHelperVariable) == nullptr) return;
  // Removed so that the program does not inherit it: a program with this constructor linked in
  // would otherwise act as a helper too.
  unsetenv(kHelperVariable);
  std::vector<std::string> args;
  if (std::FILE* cmdline = std::fopen("/proc/self/cmdline", "rb")) {
    std::string arg;
    int c;
    while ((c = std::fgetc(cmdline)) != EOF) {
      if (c == '\0') {
        args.push_back(arg);
        arg.clear();
      } else {
        arg += static_cast<char>(c);
      }
    }
    std::fclose(cmdline);
  }
  // args[0] is the helper's own name, so the program is args[1].
  if (args.size() < 2) _exit(127);
  std::vector<char*> argv;
  for (size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(kUsageFd);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  dprintf(kUsageFd, "%ld\n", usage.ru_maxrss);
  // Dying of the same signal puts it into the helper's own wait status, which is where runProcess
  // looks for it.
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         double timeLimitSeconds,
                         const std::function<void(const char*, size_t)>& onOut) {
  ProcessResult result;
  int outPipe[2];
  int errPipe[2];
  int usagePipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(usagePipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  std::vector<std::string> argStrings{"/proc/self/exe", program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    // The new session also makes the child a group leader, and the program stays in its group, so
    // kill(-child) reaches both.
    setsid();
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    dup2(usagePipe[1], kUsageFd);
    setenv(kHelperVariable, "1", 1);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  // While the parent held a write end, read would not report end of file and the loop below would
  // run into the time limit.
  close(outPipe[1]);
  close(errPipe[1]);
  close(usagePipe[1]);
  if (child < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    close(usagePipe[0]);
    return result;
  }
  result.started = true;

  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  std::vector<char> buffer(1 << 16);
  while (open > 0) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > timeLimitSeconds) {
      result.timedOut = true;
      kill(-child, SIGKILL);  // the helper and the program
      break;
    }
    // The 100 ms cap brings the loop back to the clock even when the program writes nothing.
    if (poll(fds, 2, 100) < 0 && errno != EINTR) break;
    for (pollfd& fd : fds) {
      if (fd.fd < 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t got = read(fd.fd, buffer.data(), buffer.size());
      if (got <= 0) {
        close(fd.fd);
        // poll skips negative descriptors, so a finished stream drops out while the other goes on.
        fd.fd = -1;
        --open;
        continue;
      }
      const size_t size = static_cast<size_t>(got);
      if (fd.fd == outPipe[0]) {
        result.outBytes += size;
        if (onOut) {
          onOut(buffer.data(), size);
        } else {
          result.out.append(buffer.data(), size);
        }
      } else {
        result.err.append(buffer.data(), size);
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char usageText[32] = {};
  // The helper writes its line before it ends, so after the wait it is already in the pipe. A
  // helper killed before that leaves maxRssKb at 0.
  if (read(usagePipe[0], usageText, sizeof usageText - 1) > 0) {
    result.maxRssKb = std::strtol(usageText, nullptr, 10);
  }
  close(usagePipe[0]);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace varnek::testing
