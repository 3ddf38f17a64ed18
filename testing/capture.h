// A ConsoleOutput whose three streams are kept in strings.  A status text shows in
// the console string as "{text}", where the screen would show it.
#ifndef VARNEK_TESTING_CAPTURE_H
#define VARNEK_TESTING_CAPTURE_H

#include <string>

#include "driver/console_output.h"

namespace varnek::testing {

struct CapturedOutput {
  std::string out;
  std::string err;
  std::string console;
  ConsoleOutput output;

  CapturedOutput();
  /// Flushes, so that the strings hold everything written so far.
  CapturedOutput& sync() {
    output.flush();
    return *this;
  }
};

}  // namespace varnek::testing

#endif
