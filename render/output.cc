/*
 * Gathers text for one stream at a time and hands it to that stream's sink when the stream
 * changes, the threshold is reached, or the Output is flushed or destroyed. print formats its text
 * and goes through write, so both keep the same order.
 */
#include "render/output.h"

#include <cstdarg>
#include <cstdio>

namespace varnek {

namespace {

void writeToFile(void* context, const char* data, size_t size) {
  auto* file = static_cast<std::FILE*>(context);
  std::fwrite(data, 1, size, file);
  std::fflush(file);
}

}  // namespace

Sink fileSink(std::FILE* file) { return Sink{file, writeToFile}; }

Output::Output(Sink out, Sink err, Sink console) : sinks_{out, err, console} {}

Output::~Output() { flush(); }

void Output::write(Stream stream, const char* data, size_t size) {
  int index = static_cast<int>(stream);
  if (index != pendingStream_) {
    flush();
    pendingStream_ = index;
  }
  pending_.append(data, size);
  if (pending_.size() >= kFlushThreshold) flush();
}

void Output::print(Stream stream, const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) return;
  // vsnprintf's length leaves out the terminating null, so 511 characters fit and 512 do not.
  if (static_cast<size_t>(length) < sizeof small) {
    write(stream, small, static_cast<size_t>(length));
    return;
  }
  // Long texts (deep paths in the report, long file names) take a second pass.
  std::string large(static_cast<size_t>(length) + 1, '\0');
  // The first pass used up `args`, so they must be started again.
  va_start(args, format);
  std::vsnprintf(large.data(), large.size(), format, args);
  va_end(args);
  write(stream, large.data(), static_cast<size_t>(length));
}

void Output::flush() {
  if (pendingStream_ >= 0 && !pending_.empty()) {
    const Sink& sink = sinks_[pendingStream_];
    if (sink.write) sink.write(sink.context, pending_.data(), pending_.size());
  }
  // Cleared even when the sink is null, which is how dropped text leaves memory.
  pending_.clear();
  pendingStream_ = -1;
}

}  // namespace varnek
