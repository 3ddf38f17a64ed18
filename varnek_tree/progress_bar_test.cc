/*
 * Checks the progress line's text for given counts and times, then drives one bar through drawing,
 * throttling, blanking and redrawing. Times are plain arguments, so neither test waits on a clock,
 * and output is gathered in a string through the error callback.
 */
#include "varnek_tree/progress_bar.h"

#include <gtest/gtest.h>

#include <string>

namespace varnek::cli {
namespace {

bool append(void* context, const char* data, size_t size) {
  static_cast<std::string*>(context)->append(data, size);
  return true;
}

TEST(ProgressBar, TextShowsDoneTotalElapsedAndLeft) {
  EXPECT_EQ(progressText(0, 50, 0.4), "[--------------------] 0/50 levels  0:00 elapsed  ? left");
  EXPECT_EQ(progressText(25, 50, 3.2), "[##########----------] 25/50 levels  0:03 elapsed  0:03 left");
  // Time left is elapsed time scaled by levels remaining over levels done: 65 s * 3 / 1 = 195 s,
  // shown as 3:15.
  EXPECT_EQ(progressText(1, 4, 65), "[#####---------------] 1/4 levels  1:05 elapsed  3:15 left");
  // A count past the total is held to it.
  EXPECT_EQ(progressText(9, 4, 3700), "[####################] 4/4 levels  1:01:40 elapsed  0:00 left");
}

TEST(ProgressBar, ShownOnATerminalAfterASecondAndBlankedBeforeOtherText) {
  std::string err;
  Io io;
  io.err = append;
  io.errContext = &err;
  io.errIsTerminal = true;
  ProgressBar bar;
  startProgress(&bar, io, 50, 100.0);
  showProgress(&bar, 10, 100.9);
  EXPECT_EQ(err, "");
  showProgress(&bar, 25, 103.2);
  const std::string line = "[##########----------] 25/50 levels  0:03 elapsed  0:03 left";
  EXPECT_EQ(err, "\r" + line);
  // Written over at most ten times a second.
  err.clear();
  showProgress(&bar, 26, 103.25);
  EXPECT_EQ(err, "");
  showProgress(&bar, 27, 103.31);
  // 27 * 20 / 50 = 10.8 fills ten cells, and 3.31 * 23 / 27 = 2.8 s shows as 0:02: both round
  // down.
  EXPECT_EQ(err, "\r[##########----------] 27/50 levels  0:03 elapsed  0:02 left");
  err.clear();
  clearProgress(&bar);
  EXPECT_EQ(err, "\r" + std::string(line.size(), ' ') + "\r");
  err.clear();
  clearProgress(&bar);
  EXPECT_EQ(err, "");
  // Once blanked, it comes back with the next level.
  showProgress(&bar, 28, 103.32);
  EXPECT_EQ(err, "\r[###########---------] 28/50 levels  0:03 elapsed  0:02 left");
  err.clear();

  io.errIsTerminal = false;
  startProgress(&bar, io, 50, 100.0);
  showProgress(&bar, 25, 200.0);
  clearProgress(&bar);
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace varnek::cli
