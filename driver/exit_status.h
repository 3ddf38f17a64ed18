// Turning the run's total into a process exit status.
#ifndef VARNEK_DRIVER_EXIT_STATUS_H
#define VARNEK_DRIVER_EXIT_STATUS_H

#include <cstdint>

namespace varnek {

/// Where the exit status keeps only eight bits, a total must not wrap into
/// success: 0 stays 0, 1..254 stay, 255 and above read 254, and a negative
/// total keeps its low eight bits (-1 reads 255, -1000 reads 24), or 255 when
/// those bits are all 0.
int eightBitExitStatus(int32_t total);

/// The exit status for `total` on the platform the tool was built for.
int processExitStatus(int32_t total);

}  // namespace varnek

#endif
