// Text gathered in memory and handed on in large pieces: a report becomes one
// write, or a few for a very long one, never a write per line; and a
// hostile tree whose report runs to hundreds of megabytes never holds them
// all at once.
#ifndef VARNEK_RENDER_OUT_BUFFER_H
#define VARNEK_RENDER_OUT_BUFFER_H

#include <cstddef>
#include <string>

namespace varnek::render {

struct OutBuffer {
  using Flush = void (*)(void* context, const char* data, size_t size);

  std::string text;           // renderers append here
  Flush flush = nullptr;      // null: everything stays in `text` (tests)
  void* context = nullptr;
  size_t threshold = size_t{1} << 20;
};

/// Hands `text` to `flush` once it holds `threshold` bytes or more.
void mayFlush(OutBuffer* out);
/// Hands over whatever `text` holds.
void flushAll(OutBuffer* out);

}  // namespace varnek::render

#endif
