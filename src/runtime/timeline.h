// The timeline: three per-millisecond tables of scene callbacks and the clock that indexes them.
#pragma once

#include <cstdint>

using SceneCallback = void (*)();

constexpr int kTimelineLength = 176401;  // entries 0 .. 176400
constexpr int32_t kShowEndMs = 175900;   // the frame that reaches this is the last one

extern SceneCallback setupTable[kTimelineLength];
extern SceneCallback drawTable[kTimelineLength];
extern SceneCallback postSwapTable[kTimelineLength];

extern int32_t elapsedMs;   // milliseconds since startTick, read once per frame
extern uint32_t startTick;  // tick count taken right after the music started
extern bool demoRunning;    // set by the window procedure on creation, cleared on Escape/destroy

void noOpScene();
// Every entry of the three tables back to noOpScene (their state at program start).
void clearTimeline();

// The main loop; returns when demoRunning is false, a stop signal has come (stop_signal.h) or the
// frame reaching kShowEndMs is complete.
void runTimeline();
