// The real show for tests of src/app: the program's own display (headless EGL, as the capture tool
// uses), loading and timeline, in a working folder of its own whose data/ is the built data folder
// (a link) or a copy of it that the test may change.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "display.h"
#include "os.h"
#include "settings.h"
#include "show_clock.h"
#include "startup.h"
#include "timeline.h"
#include "../support/temp_dir.h"

enum class DataFolder { Linked, Copied };

class ShowFixture {
 public:
  ShowFixture(int width, int height, DataFolder data) : width_(width), height_(height) {
    const char* built = std::getenv("DATA_DIR");
    if (!built) throw std::runtime_error("DATA_DIR must be set");
    if (data == DataFolder::Linked) std::filesystem::create_directory_symlink(built, "data");
    else std::filesystem::copy(built, "data", std::filesystem::copy_options::recursive);
    startupSettings = StartupSettings{};
    startupSettings.width = width;
    startupSettings.height = height;
    startupSettings.fullscreen = false;
    startupSettings.music = false;
    os::setTickSource(clock);
    openDisplay("Vireolux", width, height, 32, false);
    if (!loadShow()) throw std::runtime_error("loading was cut short");
  }
  ~ShowFixture() {
    releaseShow();
    closeDisplay();
    os::setTickSource(nullptr);
  }
  ShowFixture(const ShowFixture&) = delete;
  ShowFixture& operator=(const ShowFixture&) = delete;

  // Runs the program's own main loop over these frame times and returns the last frame's picture
  // (RGB, rows from the bottom up, as glReadPixels gives them).
  std::vector<uint8_t> runFrames(std::vector<int32_t> times) {
    ticks() = std::move(times);
    next() = 0;
    picture().assign(static_cast<size_t>(width_) * height_ * 3, 0);
    size() = {width_, height_};
    os::setFrameHook(takeFrame);
    startTick = 0;
    demoRunning = true;
    runTimeline();
    os::setFrameHook(nullptr);
    return picture();
  }

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Size {
    int width, height;
  };
  static std::vector<int32_t>& ticks() {
    static std::vector<int32_t> t;
    return t;
  }
  static size_t& next() {
    static size_t n = 0;
    return n;
  }
  static std::vector<uint8_t>& picture() {
    static std::vector<uint8_t> p;
    return p;
  }
  static Size& size() {
    static Size s{0, 0};
    return s;
  }
  static uint32_t clock() {
    const std::vector<int32_t>& t = ticks();
    if (t.empty()) return 0;
    return static_cast<uint32_t>(t[std::min(next()++, t.size() - 1)]);
  }
  // Inside the swap, with the frame complete in the back buffer: the last frame is read and the
  // loop told to stop.
  static void takeFrame(os::WindowHandle, int, int) {
    if (next() < ticks().size()) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size().width, size().height, GL_RGB, GL_UNSIGNED_BYTE, picture().data());
    demoRunning = false;
  }

  TempWorkingDir folder_;
  int width_, height_;
};
