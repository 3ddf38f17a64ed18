// The console module: what it does is the same on every platform; how it
// reaches the console is in console_platform.h and its implementations.
#include "driver/console.h"

#include <cstring>

#include "driver/console_platform.h"

namespace varnek {

namespace {

namespace platform = console_platform;

// Filled by initConsole before any handler is installed; the handlers only
// read it.
struct ConsoleState {
  bool initialized = false;
  // The screen as last read, at start and at every saveStatusPosition.
  platform::ScreenInfo screen;
  // Where writeStatus writes.  Only meaningful while `statusValid`: a
  // position that could not be read leaves no status to show, rather than a
  // stale one from an earlier level.
  bool statusValid = false;
  short statusColumn = 0;
  short statusRow = 0;
};

ConsoleState state;

// The second code of an extended key, as the cursor-key codes have it.
int translateExtended(int scanCode) {
  switch (scanCode) {
    case 0x48: return 'A';  // up
    case 0x50: return 'B';  // down
    case 0x4D: return 'C';  // right
    case 0x4B: return 'D';  // left
    default: return scanCode;
  }
}

void sinkWrite(void*, const char* data, size_t size) { writeConsole(data, size); }
void hookSavePosition(void*) { saveStatusPosition(); }
void hookWriteStatus(void*, const char* text) { writeStatus(text); }

}  // namespace

void initConsole() {
  if (state.initialized) return;
  platform::openConsole();
  state.screen = platform::readScreenInfo();
  state.initialized = true;
  // From here on the state is complete, so a handler never sees it half done.
  platform::installFaultHandler(onUnhandledException);
  platform::installInterruptHandler(onInterrupt);
  platform::installExitHandler(onExit);
}

void restoreCursor() {
  if (state.initialized) platform::restoreState();
}

void saveStatusPosition() {
  state.screen = platform::readScreenInfo();
  state.statusValid = state.screen.valid;
  if (state.statusValid) {
    state.statusColumn = static_cast<short>(state.screen.column);
    state.statusRow = static_cast<short>(state.screen.row);
  }
}

void writeStatus(const char* text) {
  if (!state.statusValid) return;
  int column = state.statusColumn;
  size_t length = std::strlen(text);
  if (length > 0) {
    platform::writeCells(column, state.statusRow, text, length);
    column += static_cast<int>(length);
  }
  // A text that reaches the end of the row leaves nothing to blank.
  int blanks = state.screen.width - column;
  if (blanks > 0) platform::fillCells(column, state.statusRow, ' ', blanks);
}

bool keyWaiting() { return platform::keyWaiting(); }

int readKey() {
  int code = platform::readKeyCode();
  if (code != 0xE0) return code;
  int second = platform::readKeyCode();
  return 0x1B | 0x5B << 8 | translateExtended(second) << 16;
}

void writeConsole(const char* data, size_t size) { platform::writeConsole(data, size); }

Sink consoleSink() { return Sink{nullptr, sinkWrite}; }

StatusHooks consoleStatusHooks() {
  return StatusHooks{nullptr, hookSavePosition, hookWriteStatus};
}

int onUnhandledException(void*) {
  restoreCursor();
  return 0;
}

void onInterrupt(int) {
  restoreCursor();
  platform::writeConsole("\r\n", 2);
  platform::endProcess(-1);
}

void onExit() { restoreCursor(); }

}  // namespace varnek
