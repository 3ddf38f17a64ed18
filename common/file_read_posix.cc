#include "common/file_read.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace varnek {

size_t readFileAt(std::FILE* stream, uint64_t offset, size_t size, uint8_t* out) {
  const int descriptor = fileno(stream);
  if (descriptor < 0) return 0;
  constexpr uint64_t kLastOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  size_t done = 0;
  // pread may hand over less than asked (a signal, a very large request):
  // go on from where it stopped until the file ends or fails.
  while (done < size && offset + done <= kLastOffset) {
    const ssize_t got = pread(descriptor, out + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace varnek
