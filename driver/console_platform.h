// The operations that the console module needs from the platform: the
// console device, its screen and keyboard, and the process's ways out.
//
// One implementation per platform (console_posix.cc, console_win32.cc); the
// build picks one.  The platform's own state (a terminal descriptor and its
// modes, a console handle and its cursor) stays inside that file: nothing
// here names a type of the operating system.
//
// Every operation is safe to call when there is no console; it then does
// nothing, reports false or returns a neutral value.
#ifndef VARNEK_DRIVER_CONSOLE_PLATFORM_H
#define VARNEK_DRIVER_CONSOLE_PLATFORM_H

#include <cstddef>

namespace varnek {
namespace console_platform {

/// The screen as last read: its width in columns and the cursor's column
/// and row, zero-based.  `valid` is false when the screen could not be read
/// (standard output is not the console, or the console did not answer).
struct ScreenInfo {
  bool valid = false;
  int width = 0;
  int column = 0;
  int row = 0;
};

/// Finds the console and records what restoreState puts back: the cursor's
/// size and visibility on Windows, the terminal's mode on POSIX, where it
/// also sets the mode of the run (keys one at a time, without echo) unless
/// standard output is a pipe: the terminal is then left to the program that
/// reads the pipe, and no key is ever waiting.
void openConsole();

/// Puts back what openConsole recorded.  Safe to call again, and safe to
/// call from a signal handler.
void restoreState();

/// Reads the screen width and the cursor position.
ScreenInfo readScreenInfo();

/// Writes `size` characters into the cells from (`column`, `row`) on, and
/// `count` copies of `fill` into the cells from (`column`, `row`) on; the
/// cursor does not move.  Act only when standard output is the console.
void writeCells(int column, int row, const char* text, size_t size);
void fillCells(int column, int row, char fill, int count);

/// Writes bytes to the console as they are.  Safe in a signal handler.
void writeConsole(const char* data, size_t size);

/// True when a key code is waiting; does not wait for a key.
bool keyWaiting();

/// Waits for and returns one key code in the form of the Windows console
/// run-time: a byte, or for an extended key two codes in turn, 0 or 0xE0
/// first and then the key's scan code.
int readKeyCode();

/// The handlers that restore the console.  `onFault` is called when the
/// process is about to die of a fault; it receives the platform's
/// description of the fault (or null) and returns 0 so the fault takes its
/// normal course.  `onInterrupt` is called for the interrupt and break keys
/// and does not return.  `onExit` runs when the process exits normally.
void installFaultHandler(int (*onFault)(void* faultInfo));
void installInterruptHandler(void (*onInterrupt)(int signalNumber));
void installExitHandler(void (*onExit)());

/// Ends the process at once with `code`, from any context, a signal
/// handler included.
[[noreturn]] void endProcess(int code);

}  // namespace console_platform
}  // namespace varnek

#endif
