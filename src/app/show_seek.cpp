#include "show_seek.h"

SeekReport prepareShowAt(int32_t targetMs, int fpsNumerator, int fpsDenominator) {
  (void)targetMs;
  (void)fpsNumerator;
  (void)fpsDenominator;
  return {};
}
