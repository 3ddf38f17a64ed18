// The console on POSIX systems: the process's controlling terminal.
//
// The terminal is opened as /dev/tty, apart from the standard streams, so
// progress and keys reach the user whatever standard output and standard
// error are redirected to.  Without a controlling terminal, console text is
// dropped and no key is ever waiting.
//
// For the run the terminal delivers keys one at a time and without echo;
// ISIG stays on, so Ctrl+C, Ctrl+\ and Ctrl+Z still raise their signals.
// The mode found at start is put back on every way out: the end of main,
// exit, the interrupt keys, a stop (and the run's mode is set again on
// continue), a fatal signal.
//
// When standard output is a pipe, the terminal belongs to the program at its
// other end as well (a pager, most often), which sets the terminal's mode and
// reads its keys.  Two programs that each save and restore one terminal's mode
// leave it in whichever mode the later one saved, and a key read here is a key
// lost to the pager.  So then the mode is left as it is and no key is read;
// console text is still written, and the interrupt keys still work through
// the terminal's own signals.
//
// With TERM unset or "dumb" the terminal may not understand escape sequences,
// so none is written: neither cursor position requests nor the status text.
//
// The screen is only touched when standard output is the terminal itself:
// the cursor position comes from the terminal's cursor position report, the
// width from TIOCGWINSZ, and the status text is written between a cursor
// save and restore so that the cursor stays where it is.
//
// Keys are turned into the codes of the Windows console run-time, which the
// rest of the program expects: a byte for an ordinary key, and 0xE0 or 0 and
// then a scan code for the keys that the terminal sends as escape sequences.
// A lone Escape byte is told from the start of a sequence by waiting briefly
// for the rest, as terminal programs do.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/console_platform.h"

namespace varnek {
namespace console_platform {

namespace {

// How long the rest of an escape sequence may take to arrive after its
// Escape byte.  Terminals send a sequence in one write; a person pressing
// Escape and then another key is far slower than this.
constexpr int kEscapeWaitMs = 50;
// How long the terminal may take to answer its first cursor position
// request.  One that has not answered by then is taken to be silent and is
// not asked again, so this is all the waiting a silent terminal costs.  It
// allows for a link as slow as ssh across the world.
constexpr int kFirstReportWaitMs = 500;
// How long a terminal that has answered may take for a later request.  Such
// a terminal is late only on a slow link or a busy machine, and a longer
// wait then costs nothing; giving up early would drop the status text for
// the rest of the run.
constexpr int kReportWaitMs = 2000;

// The scan codes of the Windows console for the extended keys.
constexpr int kExtended = 0xE0;
constexpr int kFunction = 0;
constexpr int kScanUp = 0x48, kScanDown = 0x50, kScanRight = 0x4D, kScanLeft = 0x4B;
constexpr int kScanHome = 0x47, kScanEnd = 0x4F, kScanPageUp = 0x49, kScanPageDown = 0x51;
constexpr int kScanInsert = 0x52, kScanDelete = 0x53;
constexpr int kScanF1 = 0x3B;  // F1 to F10 are 0x3B to 0x44
constexpr int kScanF11 = 0x85, kScanF12 = 0x86;
constexpr int kScanShiftTab = 0x0F;

// The terminal, once looked for.
int ttyFd = -1;
bool ttyLookedFor = false;
// Standard output is the same terminal: the screen may be read and written.
bool stdoutIsTty = false;
// The terminal understands escape sequences, as far as TERM tells.
bool escapesAllowed = true;
// Input from the terminal has ended (hang-up): no key will come.
bool inputEnded = false;
// The terminal answered cursor position requests so far.
bool reportAnswers = true;
// The terminal has answered a cursor position request at least once.
bool reportAnswered = false;
// Counts the continues after a stop, so that a wait for the terminal can tell
// that it was stopped meanwhile.
volatile sig_atomic_t continueCount = 0;
// The width of the last screen read, to keep status text inside its row.
int screenWidth = 0;

// The terminal's mode at start, and the mode of the run.  Written before
// any handler is installed; the handlers only read them.
struct termios savedMode;
struct termios runMode;
bool modeSaved = false;

// The signals that the run's mode must not be left behind by.  Blocked from
// the mode change until their handlers are in place.
sigset_t interruptSignals;
sigset_t maskBefore;

void (*interruptHandler)(int) = nullptr;
int (*faultHandler)(void*) = nullptr;

// Bytes read from the terminal and not yet turned into key codes.
unsigned char input[512];
size_t inputSize = 0;

// Key codes ready to be read.
int keyQueue[256];
size_t keyHead = 0;
size_t keyCount = 0;

void lookForTerminal() {
  if (ttyLookedFor) return;
  ttyLookedFor = true;
  ttyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

// In the terminal's foreground process group.  A process in the background
// must neither change the terminal's mode nor read from it: the terminal then
// belongs to the shell, and the attempt would stop the process.
bool inForeground() { return ttyFd >= 0 && tcgetpgrp(ttyFd) == getpgrp(); }

// Only async-signal-safe calls from here to the end of the signal handlers.
void writeAll(const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(ttyFd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void applyRunMode() {
  if (modeSaved && inForeground()) tcsetattr(ttyFd, TCSANOW, &runMode);
}

void restoreSavedMode() {
  if (modeSaved && inForeground()) tcsetattr(ttyFd, TCSANOW, &savedMode);
}

void onStopSignal(int);

// Installs `handler` for `signalNumber` unless the signal is ignored: a
// program started in the background by a shell without job control keeps
// ignoring the keyboard's signals, as the shell intended.
void installUnlessIgnored(int signalNumber, const struct sigaction& action) {
  struct sigaction before;
  if (sigaction(signalNumber, nullptr, &before) != 0) return;
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) return;
  sigaction(signalNumber, &action, nullptr);
}

// A plain handler that lets interrupted reads go on.
void installRestartingHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, nullptr);
}

void installStopHandler() { installRestartingHandler(SIGTSTP, onStopSignal); }

// Ctrl+Z: give the shell its terminal mode back, then stop as the default
// action would.  Execution resumes here on continue.
void onStopSignal(int) {
  int savedErrno = errno;
  restoreSavedMode();
  struct sigaction standard;
  std::memset(&standard, 0, sizeof standard);
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  installStopHandler();
  errno = savedErrno;
}

// Continued, after Ctrl+Z or any other stop: set the run's mode again, unless
// the process now runs in the background (it is then set when brought to the
// foreground, which continues it again).
void onContinueSignal(int) {
  int savedErrno = errno;
  continueCount = continueCount + 1;
  applyRunMode();
  errno = savedErrno;
}

void onInterruptSignal(int signalNumber) {
  if (interruptHandler) interruptHandler(signalNumber);
  _exit(255);
}

// Signals whose default action ends the process, and which the program does
// not otherwise handle.  On each, the terminal is restored and the signal
// then takes its course as before.
constexpr int kDeadlySignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,
                                  SIGTRAP, SIGSYS,  SIGTERM, SIGHUP,  SIGPIPE,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
                                  SIGVTALRM, SIGPROF};
constexpr int kDeadlyCount = sizeof kDeadlySignals / sizeof kDeadlySignals[0];
struct sigaction previousActions[kDeadlyCount];

// A stack for the handler, so that a stack overflow still restores.
alignas(16) char alternateStack[64 * 1024];

void onDeadlySignal(int signalNumber, siginfo_t* info, void*) {
  if (faultHandler) faultHandler(info);
  for (int i = 0; i < kDeadlyCount; ++i) {
    if (kDeadlySignals[i] == signalNumber) sigaction(signalNumber, &previousActions[i], nullptr);
  }
  // A fault that the processor raised comes back when the faulting instruction
  // runs again, now to the previous handler; a sent signal is sent again.
  if (info == nullptr || info->si_code <= 0 || signalNumber == SIGABRT) raise(signalNumber);
}

// Key codes --------------------------------------------------------------------

void pushKey(int code) {
  if (keyCount == sizeof keyQueue / sizeof keyQueue[0]) return;  // typed far ahead
  keyQueue[(keyHead + keyCount) % (sizeof keyQueue / sizeof keyQueue[0])] = code;
  ++keyCount;
}

void pushExtended(int lead, int scanCode) {
  pushKey(lead);
  pushKey(scanCode);
}

void dropInput(size_t count) {
  if (count >= inputSize) {
    inputSize = 0;
    return;
  }
  std::memmove(input, input + count, inputSize - count);
  inputSize -= count;
}

// The key of a CSI sequence: ESC [ parameters final.  Modifiers are not
// told apart: Ctrl+Up is Up.  Returns false for sequences that are no key.
bool csiKey(const unsigned char* parameters, size_t size, unsigned char final) {
  switch (final) {
    case 'A': pushExtended(kExtended, kScanUp); return true;
    case 'B': pushExtended(kExtended, kScanDown); return true;
    case 'C': pushExtended(kExtended, kScanRight); return true;
    case 'D': pushExtended(kExtended, kScanLeft); return true;
    case 'H': pushExtended(kExtended, kScanHome); return true;
    case 'F': pushExtended(kExtended, kScanEnd); return true;
    case 'Z': pushExtended(kFunction, kScanShiftTab); return true;
    case 'P': case 'Q': case 'R': case 'S':
      pushExtended(kFunction, kScanF1 + (final - 'P'));
      return true;
    case '~': {
      int number = 0;
      for (size_t i = 0; i < size && parameters[i] >= '0' && parameters[i] <= '9'; ++i) {
        number = number * 10 + (parameters[i] - '0');
        if (number > 1000) break;
      }
      switch (number) {
        case 1: case 7: pushExtended(kExtended, kScanHome); return true;
        case 2: pushExtended(kExtended, kScanInsert); return true;
        case 3: pushExtended(kExtended, kScanDelete); return true;
        case 4: case 8: pushExtended(kExtended, kScanEnd); return true;
        case 5: pushExtended(kExtended, kScanPageUp); return true;
        case 6: pushExtended(kExtended, kScanPageDown); return true;
        case 11: case 12: case 13: case 14: case 15:
          pushExtended(kFunction, kScanF1 + (number - 11));
          return true;
        case 17: case 18: case 19: case 20: case 21:
          pushExtended(kFunction, kScanF1 + 5 + (number - 17));
          return true;
        case 23: pushExtended(kExtended, kScanF11); return true;
        case 24: pushExtended(kExtended, kScanF12); return true;
        case 200: case 201: return false;  // bracketed paste marks
        default: break;
      }
      break;
    }
    default: break;
  }
  // Any other sequence still is a key, never an Escape: 0xE0 and its final byte.
  pushExtended(kExtended, final);
  return true;
}

// The key of an SS3 sequence: ESC O final.
void ss3Key(unsigned char final) {
  switch (final) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
      csiKey(nullptr, 0, final);
      return;
    case 'P': case 'Q': case 'R': case 'S':
      pushExtended(kFunction, kScanF1 + (final - 'P'));
      return;
    case 'M': pushKey('\r'); return;  // keypad Enter
    default: pushExtended(kExtended, final); return;
  }
}

enum class Decoded { Done, Incomplete };

// Turns the escape sequence at the start of `input` into key codes and drops
// its bytes.  Incomplete when more bytes may still belong to it; with
// `complete`, what is there is all there will be.
Decoded decodeEscape(bool complete) {
  if (inputSize == 1) {
    if (!complete) return Decoded::Incomplete;
    pushKey(0x1B);
    dropInput(1);
    return Decoded::Done;
  }
  unsigned char second = input[1];
  if (second == 0x1B) {  // Escape pressed twice: the first one is a key of its own
    pushKey(0x1B);
    dropInput(1);
    return Decoded::Done;
  }
  if (second == '[') {
    size_t i = 2;
    while (i < inputSize && input[i] >= 0x30 && input[i] <= 0x3F) ++i;  // parameters
    while (i < inputSize && input[i] >= 0x20 && input[i] <= 0x2F) ++i;  // intermediates
    if (i == inputSize) {
      if (!complete) return Decoded::Incomplete;
      if (i == 2) {  // ESC [ and nothing else: Alt+[
        pushExtended(kFunction, '[');
        dropInput(2);
      } else {
        dropInput(i);  // a sequence cut short is no key
      }
      return Decoded::Done;
    }
    unsigned char final = input[i];
    if (final < 0x40 || final > 0x7E) {  // not a sequence after all: drop its start
      dropInput(i);
      return Decoded::Done;
    }
    if (i == 2 && final == '[') {  // the Linux console's F1 to F5: ESC [ [ A..E
      if (inputSize < 4) {
        if (!complete) return Decoded::Incomplete;
        pushExtended(kFunction, '[');
        dropInput(3);
        return Decoded::Done;
      }
      unsigned char key = input[3];
      if (key >= 'A' && key <= 'E') {
        pushExtended(kFunction, kScanF1 + (key - 'A'));
      } else {
        pushExtended(kExtended, key);
      }
      dropInput(4);
      return Decoded::Done;
    }
    csiKey(input + 2, i - 2, final);
    dropInput(i + 1);
    return Decoded::Done;
  }
  if (second == 'O') {
    if (inputSize < 3) {
      if (!complete) return Decoded::Incomplete;
      pushExtended(kFunction, 'O');  // Alt+O
      dropInput(2);
      return Decoded::Done;
    }
    ss3Key(input[2]);
    dropInput(3);
    return Decoded::Done;
  }
  // Escape and one more byte at once is how terminals send Alt and a key.
  pushExtended(kFunction, second);
  dropInput(2);
  return Decoded::Done;
}

// Turns the bytes read so far into key codes.  A sequence that may still be
// arriving stays in `input`, unless `complete`.
void decodeInput(bool complete) {
  while (inputSize > 0) {
    if (input[0] != 0x1B) {
      pushKey(input[0]);
      dropInput(1);
      continue;
    }
    if (decodeEscape(complete) == Decoded::Incomplete) return;
  }
}

long long nowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads what the terminal has, waiting at most `timeoutMs` (-1: for ever)
// for the first byte.  True when bytes were read.
bool readInput(int timeoutMs) {
  if (ttyFd < 0 || inputEnded) return false;
  if (inputSize == sizeof input) decodeInput(false);
  if (inputSize == sizeof input) return false;
  struct pollfd pending = {ttyFd, POLLIN, 0};
  int ready = poll(&pending, 1, timeoutMs);
  if (ready <= 0) return false;  // nothing, or a signal came first
  ssize_t got = read(ttyFd, input + inputSize, sizeof input - inputSize);
  if (got > 0) {
    inputSize += static_cast<size_t>(got);
    return true;
  }
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) inputEnded = true;
  return false;
}

// Reads until the sequence at the end of the input is complete or no more
// bytes come within the escape wait, then decodes everything.
void settleInput() {
  decodeInput(false);
  while (inputSize > 0 && readInput(kEscapeWaitMs)) decodeInput(false);
  decodeInput(true);
}

bool inputUsable() { return ttyFd >= 0 && !inputEnded && modeSaved && inForeground(); }

// Cursor position reports ---------------------------------------------------

// Finds the report ESC [ row ; column R in the input, takes it out and keeps
// the bytes around it, which are keys typed meanwhile.
bool takeReport(int* row, int* column) {
  for (size_t start = 0; start + 1 < inputSize; ++start) {
    if (input[start] != 0x1B || input[start + 1] != '[') continue;
    size_t i = start + 2;
    int numbers[2] = {0, 0};
    int which = 0;
    bool digits = false;
    for (; i < inputSize; ++i) {
      unsigned char c = input[i];
      if (c >= '0' && c <= '9') {
        if (numbers[which] < 100000) numbers[which] = numbers[which] * 10 + (c - '0');
        digits = true;
      } else if (c == ';' && which == 0 && digits) {
        which = 1;
        digits = false;
      } else {
        break;
      }
    }
    if (i == inputSize || input[i] != 'R' || which != 1 || !digits) continue;
    std::memmove(input + start, input + i + 1, inputSize - (i + 1));
    inputSize -= i + 1 - start;
    *row = numbers[0];
    *column = numbers[1];
    return true;
  }
  return false;
}

bool askCursorPosition(int* row, int* column) {
  int continues = continueCount;
  writeAll("\033[6n", 4);
  const int waitMs = reportAnswered ? kReportWaitMs : kFirstReportWaitMs;
  long long deadline = nowMs() + waitMs;
  for (;;) {
    if (takeReport(row, column)) {
      reportAnswered = true;
      return true;
    }
    if (continues != continueCount) {
      // Stopped while waiting: the answer may have gone to the shell, and the
      // time spent stopped is no sign of a silent terminal.  Ask again.
      continues = continueCount;
      writeAll("\033[6n", 4);
      deadline = nowMs() + waitMs;
      continue;
    }
    long long left = deadline - nowMs();
    if (left <= 0 || inputEnded) return false;
    // Keep room for the report however much was typed meanwhile.
    if (inputSize > sizeof input / 2) decodeInput(false);
    readInput(static_cast<int>(left));
  }
}

void writeAt(int column, int row, const char* text, size_t size, char fill, int count) {
  if (!stdoutIsTty || !escapesAllowed || ttyFd < 0 || column < 0 || row < 0) return;
  // Text past the row's end would wrap, and at the bottom row scroll the
  // screen under the cursor: it is cut at the row's end.
  size_t room = screenWidth > column ? static_cast<size_t>(screenWidth - column) : 0;
  std::string sequence;
  char moveTo[32];
  std::snprintf(moveTo, sizeof moveTo, "\0337\033[%d;%dH", row + 1, column + 1);
  sequence += moveTo;
  if (text) sequence.append(text, size < room ? size : room);
  size_t fills = count > 0 ? static_cast<size_t>(count) : 0;
  sequence.append(fills < room ? fills : room, fill);
  sequence += "\0338";
  writeAll(sequence.data(), sequence.size());
}

// A pipe, or a socket, which some shells use for the pipes of a pipeline.
bool stdoutIsPipe() {
  struct stat status;
  if (fstat(STDOUT_FILENO, &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

bool termTakesEscapes() {
  const char* term = std::getenv("TERM");
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

void openConsole() {
  lookForTerminal();
  if (ttyFd < 0) return;
  escapesAllowed = termTakesEscapes();
  // The program reading the pipe owns the terminal's mode and keys: without
  // a saved mode, no mode is set or restored and no key is read.
  if (stdoutIsPipe()) return;
  // /dev/tty is a device of its own, whatever terminal it leads to, so its
  // device number tells nothing.  A terminal is the controlling terminal of
  // one session only: standard output is this terminal when it is a terminal
  // of this process's session.
  pid_t session = getsid(0);
  stdoutIsTty = isatty(STDOUT_FILENO) && session != -1 && tcgetsid(STDOUT_FILENO) == session &&
                tcgetsid(ttyFd) == session;
  if (tcgetattr(ttyFd, &savedMode) != 0) return;
  runMode = savedMode;
  runMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  runMode.c_lflag |= ISIG;
  // Enter reads as 13, as on the Windows console.
  runMode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  runMode.c_cc[VMIN] = 1;
  runMode.c_cc[VTIME] = 0;
  modeSaved = true;
  // Until the handlers are installed, an interrupt would leave the run's mode
  // behind: it waits until then.
  sigemptyset(&interruptSignals);
  sigaddset(&interruptSignals, SIGINT);
  sigaddset(&interruptSignals, SIGQUIT);
  sigaddset(&interruptSignals, SIGTSTP);
  sigprocmask(SIG_BLOCK, &interruptSignals, &maskBefore);
  // TCSANOW keeps what was typed before the run, which main reads and drops.
  applyRunMode();
}

void restoreState() { restoreSavedMode(); }

ScreenInfo readScreenInfo() {
  ScreenInfo info;
  if (!stdoutIsTty || !escapesAllowed || !reportAnswers || !inForeground()) return info;
  struct winsize size;
  if (ioctl(ttyFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return info;
  int row = 0;
  int column = 0;
  if (!askCursorPosition(&row, &column)) {
    reportAnswers = false;
    return info;
  }
  screenWidth = size.ws_col;
  info.valid = true;
  info.width = size.ws_col;
  info.row = row - 1;
  info.column = column - 1;
  return info;
}

void writeCells(int column, int row, const char* text, size_t size) {
  writeAt(column, row, text, size, ' ', 0);
}

void fillCells(int column, int row, char fill, int count) {
  writeAt(column, row, nullptr, 0, fill, count);
}

void writeConsole(const char* data, size_t size) {
  lookForTerminal();
  if (ttyFd >= 0) writeAll(data, size);
}

bool keyWaiting() {
  if (keyCount > 0) return true;
  if (!inputUsable()) return false;
  readInput(0);
  settleInput();
  return keyCount > 0;
}

int readKeyCode() {
  while (keyCount == 0) {
    // With no terminal no key ever comes; 0 is a key that means nothing.
    if (!inputUsable()) return 0;
    if (inputSize > 0) {
      settleInput();
    } else if (readInput(-1)) {
      settleInput();
    }
  }
  int code = keyQueue[keyHead];
  keyHead = (keyHead + 1) % (sizeof keyQueue / sizeof keyQueue[0]);
  --keyCount;
  return code;
}

void installFaultHandler(int (*onFault)(void*)) {
  faultHandler = onFault;
  stack_t stack;
  std::memset(&stack, 0, sizeof stack);
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
  for (int i = 0; i < kDeadlyCount; ++i) {
    sigaction(kDeadlySignals[i], nullptr, &previousActions[i]);
    // An ignored signal (SIGHUP under nohup, SIGPIPE in some pipelines)
    // stays ignored.
    if (!(previousActions[i].sa_flags & SA_SIGINFO) && previousActions[i].sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onDeadlySignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(kDeadlySignals[i], &action, nullptr);
  }
}

void installInterruptHandler(void (*onInterrupt)(int)) {
  interruptHandler = onInterrupt;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onInterruptSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGQUIT);
  sigaddset(&action.sa_mask, SIGTSTP);
  // Ctrl+\ plays the part of the break key, then Ctrl+C.
  installUnlessIgnored(SIGQUIT, action);
  installUnlessIgnored(SIGINT, action);
  struct sigaction stop;
  if (sigaction(SIGTSTP, nullptr, &stop) == 0 && stop.sa_handler != SIG_IGN) installStopHandler();
  installRestartingHandler(SIGCONT, onContinueSignal);
  if (modeSaved) sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
}

void installExitHandler(void (*onExit)()) { std::atexit(onExit); }

void endProcess(int code) { _exit(code & 0xFF); }

}  // namespace console_platform
}  // namespace varnek
