// varnek's Output with the console's status text: a text shown at a
// remembered screen position ("NODES Match" after a level's progress line),
// which only a front end that owns a console has.
#ifndef VARNEK_DRIVER_CONSOLE_OUTPUT_H
#define VARNEK_DRIVER_CONSOLE_OUTPUT_H

#include "render/output.h"

namespace varnek {

/// The console's saveStatusPosition and writeStatus.  Null functions do
/// nothing.
struct StatusHooks {
  void* context = nullptr;
  void (*savePosition)(void* context) = nullptr;
  void (*writeStatus)(void* context, const char* text) = nullptr;
};

/// The three streams, and the status text written between them.  Code that
/// writes only the streams takes it as an Output.
class ConsoleOutput : public Output {
 public:
  ConsoleOutput(Sink out, Sink err, Sink console, StatusHooks status)
      : Output(out, err, console), status_(status) {}

  /// Remembers the console position right after what was written so far.
  void saveStatusPosition() {
    // The position is asked of the screen, so everything before it must be there.
    flush();
    if (status_.savePosition) status_.savePosition(status_.context);
  }
  /// Shows `text` at the remembered position; the cursor stays where it is.
  void writeStatus(const char* text) {
    flush();
    if (status_.writeStatus) status_.writeStatus(status_.context, text);
  }

 private:
  StatusHooks status_;
};

}  // namespace varnek

#endif
