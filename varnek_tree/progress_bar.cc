/*
 * Draws a one-line progress bar and wipes it again, with the times passed in by the caller. A bar
 * has to be started first and keeps a pointer to its Io, which must outlive it. The count of
 * characters on screen links drawing and wiping: it tells how much to cover, and 0 means nothing
 * is shown.
 */
#include "varnek_tree/progress_bar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace varnek::cli {
namespace {

constexpr size_t kBarWidth = 20;

std::string clock(double seconds) {
  // Written as a negation so that NaN becomes 0 as well. The cap below is 99:59:59, which keeps
  // the cast in range.
  if (!(seconds >= 0)) seconds = 0;
  const unsigned long long whole = static_cast<unsigned long long>(std::min(seconds, 359999.0));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

std::string progressText(size_t done, size_t total, double elapsed) {
  if (done > total) done = total;
  // 25 of 50 fills 10 of the 20 places; a total of 0 gives a full bar instead of a division by
  // zero.
  const size_t filled = total == 0 ? kBarWidth : done * kBarWidth / total;
  std::string text = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] ";
  text += std::to_string(done) + "/" + std::to_string(total) + " levels  " + clock(elapsed) + " elapsed  ";
  if (done == 0) {
    text += "? left";
  } else {
    // 25 of 50 levels in 3 seconds leaves 3 / 25 * 25, shown as 0:03.
    text += clock(elapsed / static_cast<double>(done) * static_cast<double>(total - done)) + " left";
  }
  return text;
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void startProgress(ProgressBar* bar, const Io& io, size_t total, double now) {
  bar->io = &io;
  bar->enabled = io.errIsTerminal;
  bar->total = total;
  bar->start = now;
  bar->shown = 0;
}

void showProgress(ProgressBar* bar, size_t done, double now) {
  if (!bar->enabled || now - bar->start < 1.0) return;
  // After a wipe `shown` is 0, so the bar returns without waiting out the tenth of a second.
  if (bar->shown != 0 && now - bar->drawn < 0.1) return;
  std::string line = "\r" + progressText(done, bar->total, now - bar->start);
  const size_t length = line.size() - 1;
  // A shorter text is padded with blanks to cover the tail of the longer one before it.
  if (length < bar->shown) line.append(bar->shown - length, ' ');
  bar->shown = length;
  bar->drawn = now;
  writeErr(*bar->io, line);
}

void clearProgress(ProgressBar* bar) {
  if (!bar->enabled || bar->shown == 0) return;
  writeErr(*bar->io, "\r" + std::string(bar->shown, ' ') + "\r");
  bar->shown = 0;
}

}  // namespace varnek::cli
