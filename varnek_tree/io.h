// The streams and facts about its surroundings that a varnek-tree run gets:
// the real ones in the program, captured ones in tests.
#ifndef VARNEK_VARNEK_TREE_IO_H
#define VARNEK_VARNEK_TREE_IO_H

#include <cstddef>
#include <string>

#include "wad/file_spec.h"

namespace varnek::cli {

struct Io {
  using Write = bool (*)(void* context, const char* data, size_t size);  // false on a write error
  Write out = nullptr;
  void* outContext = nullptr;
  Write err = nullptr;
  void* errContext = nullptr;
  bool outIsTerminal = false;
  bool errIsTerminal = false;
  bool termIsDumb = true;  // TERM unset, empty or "dumb"
  bool noColor = false;    // NO_COLOR set and not empty
  PathSyntax syntax = PathSyntax::Posix;
};

inline bool writeOut(const Io& io, const std::string& text) {
  return text.empty() || io.out == nullptr || io.out(io.outContext, text.data(), text.size());
}
inline bool writeErr(const Io& io, const std::string& text) {
  return text.empty() || io.err == nullptr || io.err(io.errContext, text.data(), text.size());
}

}  // namespace varnek::cli

#endif
