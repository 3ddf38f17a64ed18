/*
 * Answers through a compile-time choice on _WIN32 whether a stream is a terminal and which path
 * syntax applies.
 */
#include "varnek_tree/platform.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace varnek::cli {

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

PathSyntax nativeSyntax() {
#ifdef _WIN32
  return PathSyntax::Windows;
#else
  return PathSyntax::Posix;
#endif
}

}  // namespace varnek::cli
