// The console: the terminal (or Windows console) that the user watches,
// apart from standard output and standard error and wherever they lead.
//
// It shows the progress line and the status texts, reads single keys, and
// puts the console back as it found it on every way out of the process:
// the end of main, exit, the interrupt and break keys, and a fatal fault.
//
// Where there is no console, its text is dropped and no key is ever waiting.
#ifndef VARNEK_DRIVER_CONSOLE_H
#define VARNEK_DRIVER_CONSOLE_H

#include <cstddef>

#include "driver/console_output.h"

namespace varnek {

/// Records the console's state and installs the handlers that restore it.
/// Called once, after the banner, and only when there are arguments.
void initConsole();

/// Puts the console back as initConsole recorded it.  Safe to call again.
void restoreCursor();

/// Remembers the cursor's current column and row as the status position,
/// and reads the screen width afresh.
void saveStatusPosition();

/// Writes `text` at the status position and blanks the rest of that row,
/// without moving the cursor.  Acts only when standard output is the console.
void writeStatus(const char* text);

/// True when a key press is waiting; neither waits nor consumes it.
bool keyWaiting();

/// Waits for one key press and returns its code: the key's byte, 27 for
/// Escape; the cursor keys as 0x1B | 0x5B << 8 | 'A'..'D' << 16.
int readKey();

/// Writes bytes straight to the console (no line-end translation).
void writeConsole(const char* data, size_t size);

/// The handlers that initConsole installs.  onUnhandledException restores
/// the console when the process dies of a fault and returns 0, so the fault
/// takes its normal course; onInterrupt restores it for the interrupt and
/// break keys, writes "\r\n" to the console and ends the process with -1;
/// onExit restores it when the process exits.
int onUnhandledException(void* exceptionInfo);
[[noreturn]] void onInterrupt(int signalNumber);
void onExit();

/// The console as the sink and status hooks of an Output.
Sink consoleSink();
StatusHooks consoleStatusHooks();

}  // namespace varnek

#endif
