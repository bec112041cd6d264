// The show's clock: what the scenes read to know where in the show they are, and the flag that
// keeps the main loop going. The application's loop and window procedure set them.
#pragma once

#include <cstdint>

extern int32_t elapsedMs;   // milliseconds since startTick, read once per frame
extern uint32_t startTick;  // tick count taken right after the music started
extern bool demoRunning;    // set by the window procedure on creation, cleared on Escape/destroy
