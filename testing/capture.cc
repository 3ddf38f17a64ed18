/*
 * Routes a ConsoleOutput's streams and status texts into strings; each callback receives its
 * target string as an untyped context pointer.
 */
#include "testing/capture.h"

namespace varnek::testing {

namespace {

void append(void* context, const char* data, size_t size) {
  static_cast<std::string*>(context)->append(data, size);
}

void showStatus(void* context, const char* text) {
  auto* console = static_cast<std::string*>(context);
  *console += '{';
  *console += text;
  *console += '}';
}

}  // namespace

// The sinks point at this object's own strings, so they must outlive the output's last write.
CapturedOutput::CapturedOutput()
    : output(Sink{&out, append}, Sink{&err, append}, Sink{&console, append},
             StatusHooks{&console, nullptr, showStatus}) {}

}  // namespace varnek::testing
