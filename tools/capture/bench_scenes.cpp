/*
 * Measures how fast each scene runs on the real clock and prints that together with a breakdown of
 * the loading time. Every scene is measured before anything is printed, each by a copy of the main
 * loop's frame that sets the global elapsedMs and calls the timeline's callbacks for that
 * millisecond. The show must be loaded and its OpenGL context current. The report goes to stdout,
 * either as one JSON object or as a table.
 */
#include "bench_scenes.h"

#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "demo_script.h"
#include "display.h"
#include "os.h"
#include "profile.h"
#include "timeline.h"

namespace {

// Sums over all frames of one scene. `seconds` also covers the clears and the loop itself, so it
// is more than the two parts together.
struct SceneFigures {
  int frames = 0;
  double seconds = 0;
  double callbackSeconds = 0;  // set-up, draw and after-swap
  double swapSeconds = 0;      // glFinish and the buffer swap
};

// The main loop's frame, timed step by step, for as long as `budget` allows within the scene.
SceneFigures measureScene(int scene, double budget) {
  const int32_t first = kSceneTable[scene].start;
  // A scene ends one millisecond before the next one starts; the last scene runs to the end of the
  // show.
  const int32_t last = scene + 1 < kSceneCount ? kSceneTable[scene + 1].start - 1 : kShowEndMs;
  SceneFigures f;
  const double start = wallSeconds();
  for (;;) {
    const double now = wallSeconds();
    // At least one frame is drawn even with a budget of 0, because the report divides by the frame
    // count.
    if (now - start >= budget && f.frames > 0) break;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Show time follows real time, so a slow renderer skips milliseconds rather than stretching
    // the scene.
    elapsedMs = first + static_cast<int32_t>((now - start) * 1000.0);
    if (elapsedMs > last) break;
    const double a = wallSeconds();
    setupTable[elapsedMs]();
    drawTable[elapsedMs]();
    const double b = wallSeconds();
    // Waits for the queued drawing, so that its cost falls into this frame's swap time and not
    // into a later step.
    glFinish();
    os::swapBuffers(displayState.deviceContext);
    const double c = wallSeconds();
    postSwapTable[elapsedMs]();
    const double d = wallSeconds();
    // With a, b, c, d at 0, 2, 9 and 10 ms, the callbacks get 2 + 1 = 3 ms and the swap 7 ms.
    f.callbackSeconds += (b - a) + (d - c);
    f.swapSeconds += c - b;
    ++f.frames;
  }
  f.seconds = wallSeconds() - start;
  return f;
}

}  // namespace

int benchmarkScenes(const CaptureOptions& o, double loadSeconds) {
  SceneFigures figures[kSceneCount];
  for (int s = 0; s < kSceneCount; ++s) figures[s] = measureScene(s, o.benchmarkSeconds);

  // Scripts and decoding are the work wherever it ran; on the loading thread itself only the part
  // the workers did not do counts, and the time it waited for them.
  const LoadProfile& p = loadProfile;
  // With 2.0 s of scripts, 1.0 s of decoding and 2.4 s of that on workers, 0.6 s remains here. A
  // load of 1.5 s with 0.3 s waiting and 0.2 s uploading then leaves 0.4 s for the rest.
  const double onLoadingThread = p.scriptSeconds + p.decodeSeconds - p.workerSeconds;
  const double other = loadSeconds - onLoadingThread - p.waitSeconds - p.uploadSeconds;
  const char* largest = "texture scripts and picture decoding";
  double largestShare = onLoadingThread;
  if (p.waitSeconds > largestShare) largest = "waiting for the workers", largestShare = p.waitSeconds;
  if (p.uploadSeconds > largestShare) largest = "uploads and mipmaps", largestShare = p.uploadSeconds;
  if (other > largestShare) largest = "the rest (loading frames, light beam)", largestShare = other;

  if (o.json) {
    std::printf("{\n  \"size\": \"%dx%d\",\n  \"renderer\": \"%s\",\n", o.width, o.height,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Scripts and decoding are totals over all threads, so these parts can add up to more than the
    // load time.
    std::printf("  \"load\": {\"seconds\": %.4f, \"workers\": %d, \"scripts\": %.4f, \"decoding\": %.4f, "
                "\"onWorkers\": %.4f, \"waiting\": %.4f, \"uploads\": %.4f, \"other\": %.4f, "
                "\"largest\": \"%s\"},\n",
                loadSeconds, p.workers, p.scriptSeconds, p.decodeSeconds, p.workerSeconds, p.waitSeconds,
                p.uploadSeconds, other, largest);
    std::printf("  \"scenes\": [\n");
    for (int s = 0; s < kSceneCount; ++s) {
      const SceneFigures& f = figures[s];
      std::printf("    {\"scene\": \"%s\", \"frames\": %d, \"fps\": %.3f, \"callbacksMs\": %.3f, "
                  "\"swapMs\": %.3f}%s\n",
                  sceneName(s), f.frames, f.frames / f.seconds, 1000 * f.callbackSeconds / f.frames,
                  1000 * f.swapSeconds / f.frames, s < 10 ? "," : "");
    }
    std::printf("  ]\n}\n");
    return 0;
  }
  std::printf("size %dx%d, renderer %s\n", o.width, o.height,
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("load %.3f s with %d workers: texture scripts %.3f s (%d), picture decoding %.3f s (%d), "
              "%.3f s of it on the workers; waiting for them %.3f s, uploads %.3f s, rest %.3f s; "
              "largest share: %s\n\n",
              loadSeconds, p.workers, p.scriptSeconds, p.scripts, p.decodeSeconds, p.pictures, p.workerSeconds,
              p.waitSeconds, p.uploadSeconds, other, largest);
  std::printf("%-12s %7s %8s %14s %10s %12s\n", "scene", "frames", "fps", "callbacks ms", "swap ms",
              "callbacks %");
  for (int s = 0; s < kSceneCount; ++s) {
    const SceneFigures& f = figures[s];
    const double callbacksMs = 1000 * f.callbackSeconds / f.frames;
    const double swapMs = 1000 * f.swapSeconds / f.frames;
    // The percentage is of callbacks plus swap only: 3 ms and 7 ms give 30%.
    std::printf("%-12s %7d %8.2f %14.2f %10.2f %11.1f%%\n", sceneName(s), f.frames, f.frames / f.seconds,
                callbacksMs, swapMs, 100 * callbacksMs / (callbacksMs + swapMs));
  }
  return 0;
}
