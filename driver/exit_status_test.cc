/*
 * Checks eightBitExitStatus against a table of boundary totals, naming the total on a mismatch.
 */
#include "driver/exit_status.h"

#include <gtest/gtest.h>

namespace varnek {
namespace {

TEST(EightBitExitStatus, NoFailureReadsAsSuccess) {
  struct Case {
    int32_t total;
    int status;
  };
  // INT32_MIN, like -256, has a zero low byte and reads 255; -255 leaves 1.
  const Case cases[] = {{0, 0},     {1, 1},       {254, 254}, {255, 254},   {256, 254},
                        {100000, 254}, {-1, 255}, {-1000, 24}, {-256, 255}, {-512, 255},
                        {-255, 1},  {INT32_MIN, 255}, {INT32_MAX, 254}};
  for (const Case& c : cases) EXPECT_EQ(eightBitExitStatus(c.total), c.status) << c.total;
}

}  // namespace
}  // namespace varnek
