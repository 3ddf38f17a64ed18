#include "common/file_read.h"

#include <io.h>
#include <windows.h>

#include <algorithm>

namespace varnek {

size_t readFileAt(std::FILE* stream, uint64_t offset, size_t size, uint8_t* out) {
  const intptr_t osHandle = _get_osfhandle(_fileno(stream));
  if (osHandle == -1) return 0;
  const HANDLE file = reinterpret_cast<HANDLE>(osHandle);
  size_t done = 0;
  while (done < size) {
    // ReadFile takes a 32-bit count; an OVERLAPPED offset on a handle opened
    // for synchronous reads makes it a positional read (which also moves
    // the handle's file pointer: see the header).
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size - done, 0x40000000u));
    OVERLAPPED at{};
    const uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    if (!ReadFile(file, out + done, wanted, &got, &at) || got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace varnek
