// The console on Windows: the Win32 console of the process.
//
// The screen-buffer calls go through the standard output handle and so fail,
// harmlessly, when standard output is redirected; console text and keys go
// through the run-time library's console functions, which work on the
// console itself whatever the standard streams lead to.
#include <windows.h>

#include <conio.h>
#include <signal.h>

#include <cstdlib>

#include "driver/console_platform.h"

namespace varnek {
namespace console_platform {

namespace {

// Written before any handler is installed; the handlers only read them.
HANDLE output = INVALID_HANDLE_VALUE;
CONSOLE_CURSOR_INFO savedCursor;
bool cursorSaved = false;

int (*faultHandler)(void*) = nullptr;
void (*interruptHandler)(int) = nullptr;

LONG WINAPI onUnhandledFault(EXCEPTION_POINTERS* info) {
  if (faultHandler) return faultHandler(info);
  return EXCEPTION_CONTINUE_SEARCH;
}

// The console control event arrives on a thread of its own; the handler
// only reads the state above and ends the process.
void __cdecl onSignal(int signalNumber) {
  if (interruptHandler) interruptHandler(signalNumber);
  std::exit(-1);
}

}  // namespace

void openConsole() {
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  cursorSaved = GetConsoleCursorInfo(output, &savedCursor) != 0;
}

void restoreState() {
  // The recorded cursor is put back, whatever happened to it meanwhile; it
  // was never recorded when standard output is not the console.
  if (cursorSaved) SetConsoleCursorInfo(output, &savedCursor);
}

ScreenInfo readScreenInfo() {
  ScreenInfo info;
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (GetConsoleScreenBufferInfo(output, &screen) == 0) return info;
  info.valid = true;
  info.width = screen.dwSize.X;
  info.column = screen.dwCursorPosition.X;
  info.row = screen.dwCursorPosition.Y;
  return info;
}

void writeCells(int column, int row, const char* text, size_t size) {
  DWORD written = 0;
  COORD at = {static_cast<SHORT>(column), static_cast<SHORT>(row)};
  WriteConsoleOutputCharacterA(output, text, static_cast<DWORD>(size), at, &written);
}

void fillCells(int column, int row, char fill, int count) {
  if (count <= 0) return;
  DWORD written = 0;
  COORD at = {static_cast<SHORT>(column), static_cast<SHORT>(row)};
  FillConsoleOutputCharacterA(output, fill, static_cast<DWORD>(count), at, &written);
}

void writeConsole(const char* data, size_t size) {
  // _cprintf writes to the console device; texts hold no NUL byte, and are
  // passed in pieces so that no precision exceeds what an int holds.
  while (size > 0) {
    int piece = size > 4096 ? 4096 : static_cast<int>(size);
    _cprintf("%.*s", piece, data);
    data += piece;
    size -= static_cast<size_t>(piece);
  }
}

bool keyWaiting() { return _kbhit() != 0; }

int readKeyCode() { return _getch(); }

void installFaultHandler(int (*onFault)(void*)) {
  faultHandler = onFault;
  SetUnhandledExceptionFilter(onUnhandledFault);
}

void installInterruptHandler(void (*onInterrupt)(int)) {
  interruptHandler = onInterrupt;
  signal(SIGBREAK, onSignal);
  signal(SIGINT, onSignal);
}

void installExitHandler(void (*onExit)()) { std::atexit(onExit); }

void endProcess(int code) { std::exit(code); }

}  // namespace console_platform
}  // namespace varnek
