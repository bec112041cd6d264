// How a frame runs: handle at most one window message (Escape and closing the window arrive here and
// clear demoRunning), clear, read the clock once into elapsedMs, call that millisecond's set-up and
// draw callbacks, swap, call its after-swap callback, and stop when demoRunning is false or the
// frame reached the end of the show. No sleep: milliseconds between frames are skipped.
#include "timeline.h"

#include <GL/gl.h>

#include "check.h"
#include "display.h"
#include "os.h"
#include "stop_signal.h"

SceneCallback setupTable[kTimelineLength];
SceneCallback drawTable[kTimelineLength];
SceneCallback postSwapTable[kTimelineLength];

void clearTimeline() {
  for (int i = 0; i < kTimelineLength; ++i) {
    setupTable[i] = noOpScene;
    drawTable[i] = noOpScene;
    postSwapTable[i] = noOpScene;
  }
}

namespace {

const bool tablesCleared = (clearTimeline(), true);

void fill(SceneCallback* table, int32_t first, int32_t last, SceneCallback callback) {
  for (int32_t i = first; i <= last; ++i) table[i] = callback;
}

}  // namespace

void buildTimeline() {
  clearTimeline();
  // Each range includes the next scene's first millisecond, which that scene then overwrites:
  // a boundary belongs to the later scene. The set-up callback covers its scene's whole range, not
  // only its first 101 ms, so that a slow machine whose frames jump over the start of a scene
  // still sets the scene up on its first frame; the guard makes it run once.
  for (int s = 0; s < kSceneCount; ++s) {
    const SceneEntry& scene = kSceneTable[s];
    VX_ASSERT(scene.start < kTimelineLength, "a scene of the demo script starts after the timeline's end");
    const int32_t first = scene.start;
    const int32_t last = s + 1 < kSceneCount ? kSceneTable[s + 1].start : kTimelineLength - 1;
    fill(setupTable, first, last, scene.setup);
    fill(drawTable, first, last, scene.draw);
    fill(postSwapTable, first, last, scene.postSwap);
  }
  setupState = 0;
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
