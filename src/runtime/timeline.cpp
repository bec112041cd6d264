// How a frame runs: handle at most one window message (Escape and closing the window arrive here and
// clear demoRunning), clear, read the clock once into elapsedMs, call that millisecond's set-up and
// draw callbacks, swap, call its after-swap callback, and stop when demoRunning is false or the
// frame reached the end of the show. No sleep: milliseconds between frames are skipped.
#include "timeline.h"

#include <GL/gl.h>

#include "display.h"
#include "os.h"
#include "stop_signal.h"

SceneCallback setupTable[kTimelineLength];
SceneCallback drawTable[kTimelineLength];
SceneCallback postSwapTable[kTimelineLength];

int32_t elapsedMs = 0;
uint32_t startTick = 0;
bool demoRunning = false;

void noOpScene() {}

void clearTimeline() {
  for (int i = 0; i < kTimelineLength; ++i) {
    setupTable[i] = noOpScene;
    drawTable[i] = noOpScene;
    postSwapTable[i] = noOpScene;
  }
}

namespace {
const bool tablesCleared = (clearTimeline(), true);
}

void runTimeline() {
  (void)tablesCleared;
  for (;;) {
    os::Message message;
    if (os::peekMessage(&message, false)) {
      // The result is not looked at: a quit message taken here does not end the show.
      os::getMessage(&message);
      os::translateMessage(&message);
      os::dispatchMessage(&message);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    elapsedMs = static_cast<int32_t>(os::tickCount() - startTick);

    // A frame past the tables (a stall just before the end) draws nothing and ends the show.
    const bool inTables = elapsedMs >= 0 && elapsedMs < kTimelineLength;
    if (inTables) {
      setupTable[elapsedMs]();
      drawTable[elapsedMs]();
    }
    os::swapBuffers(displayState.deviceContext);
    if (inTables) postSwapTable[elapsedMs]();

    // A stop signal (Ctrl+C, kill) ends the show like Escape: after the frame it came in.
    if (!demoRunning || stopSignal() != 0 || !inTables || elapsedMs >= kShowEndMs) break;
  }
}
