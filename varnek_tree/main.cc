#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "varnek_tree/command.h"
#include "varnek_tree/io.h"
#include "varnek_tree/platform.h"

namespace {

bool writeFile(void* context, const char* data, size_t size) {
  auto* file = static_cast<std::FILE*>(context);
  return std::fwrite(data, 1, size, file) == size;
}

bool setAndNotEmpty(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

int main(int argc, char** argv) {
  using namespace varnek::cli;
  // The report is gathered into large pieces already (render/out_buffer.h);
  // each is one write, not split at stdio's buffer size.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  Io io;
  io.out = writeFile;
  io.outContext = stdout;
  io.err = writeFile;
  io.errContext = stderr;
  io.outIsTerminal = isTerminal(stdout);
  io.errIsTerminal = isTerminal(stderr);
  const char* term = std::getenv("TERM");
  io.termIsDumb = !setAndNotEmpty(term) || std::strcmp(term, "dumb") == 0;
  io.noColor = setAndNotEmpty(std::getenv("NO_COLOR"));
  io.syntax = nativeSyntax();
  int status = runVarnekTree(argc, argv, io);
  // A report that could not be written in full must not end as a success.
  if (std::fflush(stdout) != 0 && status < 2) {
    std::fputs("varnek-tree: write error on standard output\n", stderr);
    status = 2;
  }
  return status;
}
