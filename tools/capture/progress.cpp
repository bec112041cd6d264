/*
 * Draws a progress line on standard error, overwriting it in place through a leading carriage
 * return. step decides by the clock whether to draw, and finish ends the line only if step has
 * drawn one.
 */
#include "progress.h"

#include <cstdio>

#include "profile.h"

Progress::Progress(size_t total, bool quiet) : total_(total), quiet_(quiet), start_(wallSeconds()) {}

void Progress::step(size_t done) {
  if (quiet_ || total_ == 0) return;
  const double now = wallSeconds();
  const double elapsed = now - start_;
  // Short renders stay quiet; longer ones refresh twice a second.
  if (elapsed < 2.0 || now - lastShown_ < 0.5) return;
  lastShown_ = now;
  shown_ = true;
  const double fraction = static_cast<double>(done) / static_cast<double>(total_);
  const int filled = static_cast<int>(fraction * 30);
  char bar[31];
  for (int i = 0; i < 30; ++i) bar[i] = i < filled ? '#' : '.';
  bar[30] = '\0';
  // Assumes the average pace so far holds: 30 seconds for a quarter of the frames gives 30 * 0.75
  // / 0.25 = 90, shown as 1:30. With nothing done there is no pace to divide by, so 0 is shown.
  const double left = fraction > 0 ? elapsed * (1 - fraction) / fraction : 0;
  const int seconds = static_cast<int>(left + 0.5);
  std::fprintf(stderr, "\r[%s] %3d%%  frame %zu of %zu  %d:%02d left ", bar, static_cast<int>(fraction * 100),
               done, total_, seconds / 60, seconds % 60);
  std::fflush(stderr);
}

void Progress::finish() {
  if (shown_) std::fprintf(stderr, "\n");
}
