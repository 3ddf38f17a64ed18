// The progress bar of a long run, on standard error when that is a
// terminal: levels done of levels total, the time taken and the time left.
//
//   [##########----------]  25/50 levels  0:03 elapsed  0:03 left
//
// It shows only once a run has taken a second, is written over in place at
// most ten times a second (a run of small levels finishes thousands a
// second, and a terminal need not be sent each), and is blanked before anything else is written to the terminal, so that
// no report or message ever holds a piece of it.  Nothing of it is written
// when standard error is not a terminal.
#ifndef VARNEK_VARNEK_TREE_PROGRESS_BAR_H
#define VARNEK_VARNEK_TREE_PROGRESS_BAR_H

#include <cstddef>
#include <string>

#include "varnek_tree/io.h"

namespace varnek::cli {

/// The bar's text for `done` of `total` after `elapsed` seconds, without the
/// carriage return; the time left is estimated from the pace so far, and
/// shown as "?" before the first level is done.
std::string progressText(size_t done, size_t total, double elapsed);

struct ProgressBar {
  const Io* io = nullptr;
  bool enabled = false;
  size_t total = 0;
  double start = 0;  // seconds on a steady clock
  size_t shown = 0;  // characters of the bar on the screen now
  double drawn = 0;  // when the bar on the screen was written
};

/// Seconds on a steady clock, for `now` below.
double steadySeconds();

/// Starts a bar for `total` levels at time `now`; enabled when standard
/// error is a terminal.
void startProgress(ProgressBar* bar, const Io& io, size_t total, double now);
/// Shows `done` levels at time `now`, once a second has passed since the
/// start: at once when no bar is on the screen, else when the one there is
/// a tenth of a second old.
void showProgress(ProgressBar* bar, size_t done, double now);
/// Blanks the bar, if it is shown.
void clearProgress(ProgressBar* bar);

}  // namespace varnek::cli

#endif
