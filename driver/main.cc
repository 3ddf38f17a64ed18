/*
 * Binds the process's streams and console to one comparison run and returns its converted total.
 */
#include <cstdio>

#include "driver/console_output.h"
#include "driver/console.h"
#include "driver/exit_status.h"
#include "driver/native.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  using namespace varnek;
  // Outlives the block, so output is destroyed before main returns.
  int status;
  {
    ConsoleOutput output(fileSink(stdout), fileSink(stderr), consoleSink(), consoleStatusHooks());
    ConsoleControl console{initConsole, restoreCursor, keyWaiting, readKey};
    status = processExitStatus(runComparison(argc, argv, output, console, nativePathSyntax()));
  }
  return status;
}
