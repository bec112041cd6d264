// vireolux-view: the show in a resizable window that a maker can pause, seek, loop and reload.
//
// It starts the way the presentation does (display, loading screen, timeline, music) and then runs
// its own loop. A frame: take every waiting window message (keys go to the controller, closing the
// window clears demoRunning); ask the controller what this frame does; after a reload request
// reload the textures; for a seek rebuild the show's state at the sought moment (prepareShowAt)
// and move the music there; then draw the frame as the show's own loop does (clear, elapsedMs,
// set-up, draw, swap, after-swap), or, paused, leave the last picture on the screen and run no
// callback; last the title. Escape, Q, closing the window or a stop signal end it.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "controller.h"
#include "display.h"
#include "display_probe.h"
#include "music.h"
#include "options.h"
#include "os.h"
#include "picture_io.h"
#include "settings.h"
#include "show_reload.h"
#include "show_seek.h"
#include "show_time.h"
#include "startup.h"
#include "stop_signal.h"
#include "timeline.h"
#include "work_folder.h"

namespace {

// VIREOLUX_VIEW_GRAB=PREFIX (for whole-program tests): every frame drawn while paused (a seek, a
// step, a reload) is written to PREFIX-MS.ppm, MS being its moment.
struct Grab {
  std::string prefix;
  bool pending = false;
  int32_t showMs = 0;
};
Grab grab;

void grabFrame(os::WindowHandle, int width, int height) {
  if (!grab.pending || width <= 0) return;
  grab.pending = false;
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.channels = 3;
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // A picture drawn off-screen (the scaled window) is bound for reading already.
  GLint readFramebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  if (readFramebuffer == 0) glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  picture.pixels.resize(rows.size());
  const size_t row = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y)  // GL's rows are bottom first
    std::copy_n(&rows[(height - 1 - y) * row], row, &picture.pixels[y * row]);
  std::string error;
  if (!writePicture(grab.prefix + "-" + std::to_string(grab.showMs) + ".ppm", picture, error))
    std::fprintf(stderr, "vireolux-view: %s\n", error.c_str());
}

// A key-down message as a key of the viewer; false for keys it has no use for. A held key repeats
// its key-down: moving keys repeat, switches (pause, loop, mute, reload) do not.
bool viewKey(const os::Message& m, KeyPress& key) {
  const bool repeat = (m.lParam >> 30) & 1;
  key.shift = os::getKeyState(os::VK_SHIFT) < 0;
  key.ctrl = os::getKeyState(os::VK_CONTROL) < 0;
  switch (m.wParam) {
    case os::VK_SPACE:
      key.key = ViewKey::PlayPause;
      return !repeat;
    case os::VK_LEFT:
      key.key = ViewKey::Back;
      return true;
    case os::VK_RIGHT:
      key.key = ViewKey::Forward;
      return true;
    case os::VK_PRIOR:
      key.key = ViewKey::PreviousScene;
      return true;
    case os::VK_NEXT:
      key.key = ViewKey::NextScene;
      return true;
    case os::VK_HOME:
      key.key = ViewKey::ShowStart;
      return true;
    case 'L':
      key.key = ViewKey::Loop;
      return !repeat;
    case 'M':
      key.key = ViewKey::Mute;
      return !repeat;
    case 'R':
      key.key = ViewKey::Reload;
      return !repeat;
    case 'Q':
    case os::VK_ESCAPE:
      key.key = ViewKey::Quit;
      return true;
  }
  return false;
}

void takeMessages(ViewController& controller, bool canMute) {
  os::Message m;
  while (os::peekMessage(&m, false)) {
    os::getMessage(&m);
    if (m.message == os::WM_KEYDOWN) {
      KeyPress key{ViewKey::Quit};
      if (viewKey(m, key) && (canMute || key.key != ViewKey::Mute)) controller.press(key, os::tickCount());
      continue;  // the show's own Escape handling is not wanted here
    }
    if (m.message == os::WM_QUIT) continue;
    os::translateMessage(&m);
    os::dispatchMessage(&m);
  }
}

void drawFrame(int32_t showMs) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  elapsedMs = showMs;
  setupTable[showMs]();
  drawTable[showMs]();
  os::swapBuffers(displayState.deviceContext);
  postSwapTable[showMs]();
}

// Frames drawn in the last second.
struct RateMeter {
  std::vector<uint32_t> times;
  void frame(uint32_t now) { times.push_back(now); }
  double rate(uint32_t now) {
    size_t old = 0;
    while (old < times.size() && now - times[old] > 1000) ++old;
    times.erase(times.begin(), times.begin() + old);
    return static_cast<double>(times.size());
  }
};

// The sound's position against the picture's clock, and against the moment of the frame just
// shown (positive: the sound is ahead), right after a seek, half a second and three seconds later. The clock is
// what the picture follows; the frame on the screen lags it by up to one frame's drawing time.
struct SyncProbe {
  bool on = false;
  uint32_t seekTick = 0;
  int checks = 0;
  void seeked(uint32_t now) {
    seekTick = now;
    checks = 0;
  }
  void check(const ViewController& c, uint32_t now) {
    static const uint32_t kAfterMs[] = {0, 500, 3000};
    if (!on || checks >= 3 || c.paused() || now - seekTick < kAfterMs[checks]) return;
    const int32_t position = musicPositionMs();
    if (position >= 0)
      std::fprintf(stderr,
                   "vireolux-view: %s after the seek: sound %+d ms from the clock, %+d ms from the frame "
                   "shown (%s)\n",
                   checks == 0 ? "right" : checks == 1 ? "0.5 s" : "3 s", position - c.clockMs(now),
                   position - c.showMs(),
                   formatShowTime(c.showMs()).c_str());
    ++checks;
  }
};

// After the music was moved to `ms`, the output starts its sound there only when it next takes
// samples (up to one output buffer later). Waits for that, so that the picture's clock and the sound
// start together; gives up after a quarter of a second (no sound device, the stream's end).
void waitForSound(int32_t ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (std::chrono::steady_clock::now() < deadline) {
    const int32_t position = musicPositionMs();
    if (position < 0 || position > ms) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The title's note: whatever holds for the whole session, then the last reload's outcome.
std::string titleNote(const std::string& session, const std::string& reload) {
  if (session.empty() || reload.empty()) return session + reload;
  return session + " \u2014 " + reload;
}

int runViewer(const ViewOptions& options, bool silent) {
  ViewController controller;
  controller.start(options.atMs, os::tickCount());
  if (options.loop == LoopKind::Scene) controller.loopScene();
  if (options.loop == LoopKind::Range) controller.loopRange(options.loopFromMs, options.loopToMs);

  RateMeter meter;
  SyncProbe sync;
  sync.on = options.verbose;
  // The last reload's outcome, shown until the next one; a session without sound says so throughout.
  std::string reloadNote;
  const std::string sessionNote = silent ? "no sound device, silent" : "";
  std::string shownStates = "-";
  uint32_t titleTick = 0;
  bool musicPaused = false, musicMuted = false;

  while (demoRunning && stopSignal() == 0) {
    takeMessages(controller, !options.mute && !silent);
    if (controller.quitRequested() || !demoRunning) break;

    if (controller.takeReloadRequest()) {
      std::string error;
      if (reloadShowTextures(error)) {
        reloadNote = "reloaded the data folder";
        controller.rebuildCurrent();
      } else {
        reloadNote = "reload failed: " + error;
      }
      std::fprintf(stderr, "vireolux-view: %s\n", reloadNote.c_str());
      controller.restartClock(os::tickCount());
    }

    const FramePlan plan = controller.nextFrame(os::tickCount());
    if (plan.rebuild) {
      const SeekReport report = prepareShowAt(plan.showMs);
      if (options.verbose)
        std::fprintf(stderr, "vireolux-view: seek to %s (%s): %d frames in %.0f ms\n",
                     formatShowTime(plan.showMs).c_str(), sceneName(sceneAt(plan.showMs)), report.frames,
                     report.seconds * 1000);
    }
    if (plan.moveMusic) seekMusic(plan.showMs);
    if (controller.paused() != musicPaused) pauseMusic(musicPaused = controller.paused());
    if (controller.muted() != musicMuted) muteMusic(musicMuted = controller.muted());
    if (plan.rebuild || plan.moveMusic) {
      // The picture's clock starts when the sound at the new moment does.
      if (plan.moveMusic && !controller.paused()) waitForSound(plan.showMs);
      controller.restartClock(os::tickCount());
      sync.seeked(os::tickCount());
    }

    if (plan.draw) {
      grab.pending = !grab.prefix.empty() && controller.paused();
      grab.showMs = plan.showMs;
      drawFrame(plan.showMs);
      meter.frame(os::tickCount());
    } else {
      // Paused: the picture on the screen stays; nothing to do but wait for keys.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sync.check(controller, os::tickCount());

    // The title at once when a state changes or a paused frame is drawn, ten times a second while
    // the time runs, and once a second while paused (the rate falls to 0).
    const uint32_t now = os::tickCount();
    const bool muted = controller.muted() || options.mute;
    const std::string note = titleNote(sessionNote, reloadNote);
    const std::string states = std::to_string(controller.paused()) + std::to_string(controller.looping()) +
                               std::to_string(muted) + note;
    const uint32_t since = now - titleTick;
    if (states != shownStates || (plan.draw && (controller.paused() || since >= 100)) || since >= 1000) {
      const std::string title = viewTitle(controller.showMs(), meter.rate(now), controller.paused(),
                                          controller.looping(), muted, note);
      os::setWindowText(displayState.window, title.c_str());
      shownStates = states;
      titleTick = now;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ViewOptions options;
  std::string error;
  if (!parseViewOptions(argc, argv, options, error)) {
    if (error.empty()) {
      std::fputs(viewUsage(), stdout);
      return 0;
    }
    std::fprintf(stderr, "vireolux-view: %s\n%s", error.c_str(), viewUsage());
    return 64;  // the usage error of every tool
  }
  DisplayProbe* probe = openDisplayProbe(error);
  if (!probe) {
    std::fprintf(stderr,
                 "vireolux-view: %s. The viewer needs an X display to open its window on; on a machine "
                 "without one, vireolux-capture renders the show to pictures or a video.\n",
                 error.c_str());
    return 1;
  }
  if (const char* prefix = std::getenv("VIREOLUX_VIEW_GRAB"))
    grab.prefix = std::filesystem::absolute(prefix).string();
  if (!enterWorkFolder(options.dataDir, error, "vireolux-view")) {
    std::fprintf(stderr, "vireolux-view: %s\n", error.c_str());
    closeDisplayProbe(probe);
    return 2;
  }
  // From here a stop signal ends the viewer the way Q does, after the frame it came in.
  catchStopSignals();

  startupSettings = StartupSettings{};
  startupSettings.width = options.width;
  startupSettings.height = options.height;
  startupSettings.fullscreen = false;
  startupSettings.music = !options.mute;
  setResizableWindow(true);
  openDisplay("Vireolux", options.width, options.height, 32, false);
  closeDisplayProbe(probe);
  os::setFrameHook(grabFrame);
  if (loadShow()) {
    bool silent = false;
    if (startupSettings.music) {
      silent = !startMusicOrSilence("data/ostravel.mp3");
      if (silent) std::fprintf(stderr, "vireolux-view: no sound device could be opened; playing silently\n");
    } else {
      startMusic("data/ostravel.mp3", false);
    }
    runViewer(options, silent);
    stopMusic();
  }
  os::setFrameHook(nullptr);
  releaseShow();
  closeDisplay();
  os::quit();
  leaveWorkFolder();
  endByStopSignal();
  return 0;
}
