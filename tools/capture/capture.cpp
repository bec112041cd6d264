// vireolux-capture: the show rendered offline, frame by frame, from a virtual clock.
//
// It goes through the program's own start-up (display, loading, timeline) on a display-less
// OpenGL context, and then through the program's own main loop: the clock hands out the frame
// times instead of the tick counter, and the finished picture of each frame is taken at the
// buffer swap. Nothing is drawn differently from a real run.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_scenes.h"
#include "demo_script.h"
#include "display.h"
#include "frame_sink.h"
#include "frame_writer.h"
#include "options.h"
#include "os.h"
#include "profile.h"
#include "progress.h"
#include "settings.h"
#include "show_seek.h"
#include "show_textures.h"
#include "startup.h"
#include "stop_signal.h"
#include "timeline.h"
#include "work_folder.h"

namespace {

struct Run {
  std::vector<uint32_t> ticks;  // elapsedMs of every frame, in order (startTick is 0)
  size_t nextTick = 0;
  size_t framesSwapped = 0;
  FrameWriter* writer = nullptr;
  Progress* progress = nullptr;
  int width = 0, height = 0;
  bool failed = false;
};

Run run;

uint32_t virtualClock() {
  const uint32_t t = run.ticks[std::min(run.nextTick, run.ticks.size() - 1)];
  ++run.nextTick;
  return t;
}

void takeFrame(os::WindowHandle, int, int) {
  const size_t frame = run.framesSwapped++;
  if (!run.failed) {
    // RGB is the read-back that costs least on a software rasteriser (RGBA and BGRA take longer),
    // and ffmpeg takes it as it is; the frame is written while the next one renders.
    uint8_t* rgb = run.writer->nextBuffer();
    if (rgb) {
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadBuffer(GL_BACK);
      glReadPixels(0, 0, run.width, run.height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
      run.writer->submit();
    }
    if (!rgb || run.writer->failed()) run.failed = true;
  }
  if (run.progress) run.progress->step(frame + 1);
  if (frame + 1 >= run.ticks.size() || run.failed) demoRunning = false;  // the last frame
}

// The captured frames, on the frame grid from the first one to the last. The frames before the
// first, from the start of its scene, only rebuild the show's state (prepareShowAt steps them).
void schedule(const CaptureOptions& o) {
  const int32_t from = o.frameMs >= 0 ? o.frameMs : o.fromMs;
  const int32_t to = o.frameMs >= 0 ? o.frameMs : o.toMs;
  for (int64_t k = 0;; ++k) {
    const int32_t t = frameGridTime(from, k, o.fpsNumerator, o.fpsDenominator);
    if (t > to) break;
    run.ticks.push_back(static_cast<uint32_t>(t));
  }
}

}  // namespace

int main(int argc, char** argv) {
  CaptureOptions options;
  std::string error;
  if (!parseCaptureOptions(argc, argv, options, error)) {
    if (error.empty()) {
      std::fputs(captureUsage(), stdout);
      return 0;
    }
    std::fprintf(stderr, "vireolux-capture: %s\n%s", error.c_str(), captureUsage());
    return 64;  // the usage error of every tool
  }
  if (!options.out.empty()) {
    const bool folder = options.out.back() == '/';
    options.out = std::filesystem::absolute(options.out).string();
    if (folder && options.out.back() != '/') options.out += '/';
  }
  if (!enterWorkFolder(options.dataDir, error)) {
    std::fprintf(stderr, "vireolux-capture: %s\n", error.c_str());
    return 2;
  }

  // A stop signal ends the run the normal way (the main loop and loading look for it), so that the
  // output is given up and nothing is left under its name; then the process ends by the signal.
  catchStopSignals();

  std::unique_ptr<FrameSink> sink;
  if (!options.benchmark) {
    // Before anything is loaded: a destination, ffmpeg or soundtrack that cannot be used is told at once.
    schedule(options);
    sink = openFrameSink(options, run.ticks.size(), error);
    if (!sink) {
      std::fprintf(stderr, "vireolux-capture: %s\n", error.c_str());
      return 1;
    }
  }

  startupSettings = StartupSettings{};
  startupSettings.width = options.width;
  startupSettings.height = options.height;
  startupSettings.fullscreen = false;
  startupSettings.music = false;
  os::setTickSource(virtualClock);
  openDisplay("Vireolux", options.width, options.height, 32, false);

  setLoadingWorkers(options.loadingWorkers);
  const double loadStart = wallSeconds();
  const bool loaded = loadShow();
  const double loadSeconds = wallSeconds() - loadStart;

  int status = 0;
  bool written = false;  // the output is in place
  if (!loaded) {
    // Only a stop signal cuts loading short.
  } else if (options.benchmark) {
    status = benchmarkScenes(options, loadSeconds);
  } else {
    Progress progress(run.ticks.size(), options.quiet);
    FrameWriter writer(*sink, options.width, options.height, 3);
    run.writer = &writer;
    run.progress = &progress;
    run.width = options.width;
    run.height = options.height;
    const int32_t first = options.frameMs >= 0 ? options.frameMs : options.fromMs;
    // Every stepped frame's geometry goes to the driver, so that the frames are those of a run
    // that drew every frame, to the last bit.
    const SeekReport seek = prepareShowAt(first, static_cast<int>(options.fpsNumerator),
                                          static_cast<int>(options.fpsDenominator), SeekStepping::AllGeometry);
    if (!options.quiet && seek.frames > 0)
      std::fprintf(stderr, "the show's state at %d ms: %d frames from the scene's start stepped in %.3f s\n",
                   first, seek.frames, seek.seconds);
    os::setFrameHook(takeFrame);
    startTick = 0;
    runTimeline();
    os::setFrameHook(nullptr);
    if (!writer.finish()) run.failed = true;
    run.writer = nullptr;
    progress.finish();
    if (stopSignal() != 0) {
      // Stopped: the frames so far are no show's end.
    } else if (!run.failed && run.framesSwapped < run.ticks.size()) {
      std::fprintf(stderr, "vireolux-capture: the show ended before its last frame was drawn\n");
      status = 1;
    } else if (!(written = sink->close(error)) || run.failed) {
      // A failed write fails the close too, which tells the whole reason (what ffmpeg said).
      if (error.empty()) error = sink->error();
      std::fprintf(stderr, "vireolux-capture: %s\n", error.c_str());
      status = 1;
    }
  }
  if (sink) sink->abort();  // nothing once closed
  releaseShow();
  closeDisplay();
  if (stopSignal() != 0) {
    if (sink && !written) std::fprintf(stderr, "vireolux-capture: stopped; nothing was written\n");
    leaveWorkFolder();
    endByStopSignal();
  }
  return status;
}
