// The show's clock: what the scenes read to know where in the show they are, and the flag that
// keeps the main loop going. The application's loop and window procedure set them.
#pragma once

#include <cstdint>

struct ShowClock {
  int32_t elapsedMs = 0;     // milliseconds since startTick, read once per frame
  uint32_t startTick = 0;    // tick count taken right after the music started
  bool demoRunning = false;  // set by the window procedure on creation, cleared on Escape/destroy
};

extern ShowClock showState;

// The names the program uses, bound to showState's members.
inline constexpr int32_t& elapsedMs = showState.elapsedMs;
inline constexpr uint32_t& startTick = showState.startTick;
inline constexpr bool& demoRunning = showState.demoRunning;
