// The timeline: three per-millisecond tables of scene callbacks and the clock that indexes them.
#pragma once

#include <cstdint>

#include "demo_script.h"
#include "show_clock.h"

constexpr int kTimelineLength = 176401;  // entries 0 .. 176400
constexpr int32_t kShowEndMs = 175900;   // the frame that reaches this is the last one

extern SceneCallback setupTable[kTimelineLength];
extern SceneCallback drawTable[kTimelineLength];
extern SceneCallback postSwapTable[kTimelineLength];

// Every entry of the three tables back to noOpScene (their state at program start).
void clearTimeline();

// Fills the three tables from the scene table (demo_script.h) and sets setupState to 0.
void buildTimeline();

// The main loop; returns when demoRunning is false, a stop signal has come (stop_signal.h) or the
// frame reaching kShowEndMs is complete.
void runTimeline();
