#include "driver/exit_status.h"

namespace varnek {

int eightBitExitStatus(int32_t total) {
  if (total >= 0) return total > 254 ? 254 : total;
  int low = static_cast<int>(static_cast<uint32_t>(total) & 0xFF);
  return low == 0 ? 255 : low;
}

int processExitStatus(int32_t total) {
#if defined(_WIN32)
  // Windows keeps the whole 32-bit exit code.
  return total;
#else
  return eightBitExitStatus(total);
#endif
}

}  // namespace varnek
