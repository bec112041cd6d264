#include "random.h"

namespace {
// A 32-bit linear congruential sequence; the draw takes the high bits of state * n, which keeps
// small ranges as uniform as the sequence itself (the low bits of such a sequence are poor).
uint32_t state = 0;
}  // namespace

int32_t randomInt(int32_t n) {
  state = state * 134775813u + 1u;
  if (n <= 0) return 0;
  return static_cast<int32_t>((static_cast<uint64_t>(state) * static_cast<uint32_t>(n)) >> 32);
}

void resetRandom() { state = 0; }

uint32_t randomPosition() { return state; }

void setRandomPosition(uint32_t position) { state = position; }
