// Drives the console module on its own, for the terminal tests: the key
// codes that readKey returns and the console's state after a fault, without
// the comparison around them.
//
//   console_probe keys N    reads N keys and prints the code of each
//   console_probe fault     waits for a key, then dies of a segmentation fault
//   console_probe bare-fault  dies of the same fault without the console
//                             module, to show how the process dies without it
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/console.h"

namespace {

int readKeys(int count) {
  for (int i = 0; i < count; ++i) {
    int code = varnek::readKey();
    std::printf("key %#x\n", static_cast<unsigned>(code));
    std::fflush(stdout);
  }
  std::printf("done\n");
  std::fflush(stdout);
  varnek::restoreCursor();
  return 0;
}

int dieOfFault() {
  std::printf("ready\n");
  std::fflush(stdout);
  varnek::readKey();
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "keys") == 0) {
    varnek::initConsole();
    return readKeys(std::atoi(argv[2]));
  }
  if (argc == 2 && std::strcmp(argv[1], "fault") == 0) {
    varnek::initConsole();
    return dieOfFault();
  }
  if (argc == 2 && std::strcmp(argv[1], "bare-fault") == 0) return dieOfFault();
  std::fprintf(stderr, "usage: console_probe keys N | fault | bare-fault\n");
  return 2;
}
