// The three text streams of varnek's run, which its classic renderers write:
// the difference report (standard output), messages and findings (standard
// error) and the progress line (the console).  The status text at a
// remembered place on the screen is the front end's (driver/console_output.h).
//
// Everything the tool writes goes through one Output so that tests and fuzzers
// can capture or discard it.  Texts are buffered per stream, and a stream's
// buffer is flushed as soon as another stream is written to: when all three
// share one screen, the texts appear in the order in which they were written.
#ifndef VARNEK_RENDER_OUTPUT_H
#define VARNEK_RENDER_OUTPUT_H

#include <cstddef>
#include <cstdio>
#include <string>

namespace varnek {

enum class Stream { Out = 0, Err = 1, Console = 2 };

/// Where the bytes of one stream end up.  A null `write` drops them.
struct Sink {
  void* context = nullptr;
  void (*write)(void* context, const char* data, size_t size) = nullptr;
};

Sink fileSink(std::FILE* file);

class Output {
 public:
  Output(Sink out, Sink err, Sink console);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  /// Flushes what is still buffered.
  ~Output();

  void write(Stream stream, const char* data, size_t size);
  void print(Stream stream, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  /// Hands every buffered byte to its sink.
  void flush();

 private:
  static constexpr size_t kFlushThreshold = 64 * 1024;

  Sink sinks_[3];
  // Only one stream holds buffered bytes at any time: the last one written.
  std::string pending_;
  int pendingStream_ = -1;
};

/// An Output that drops everything: for fuzzing and benchmarks.
struct DiscardingOutput {
  Output output{Sink{}, Sink{}, Sink{}};
};

}  // namespace varnek

#endif
