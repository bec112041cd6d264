// A progress bar with the time left, on standard error, for renders that take more than a moment.
#pragma once

#include <cstddef>

class Progress {
 public:
  Progress(size_t total, bool quiet);
  void step(size_t done);
  void finish();

 private:
  size_t total_;
  bool quiet_;
  double start_;
  double lastShown_ = 0;
  bool shown_ = false;
};
