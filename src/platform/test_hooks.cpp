#include "test_hooks.h"

#include <GL/gl.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "os.h"

namespace {

struct TestClock {
  std::vector<uint32_t> ticks;
  size_t next = 0;
  const char* grabFile = nullptr;
  bool lastTaken = false;
  bool holdShown = false;             // VIREOLUX_TEST_HOLD_SHOWN: stop once the grabbed frame is shown
  os::WindowHandle heldWindow = 0;    // the window whose grabbed frame is being shown; 0: none
};

TestClock testClock;

uint32_t scriptedTick() {
  // The next frame asks for the time only after the grabbed one was swapped to the screen.
  if (testClock.heldWindow) {
    raise(SIGSTOP);
    os::sendMessage(testClock.heldWindow, os::WM_DESTROY, 0, 0);
    testClock.heldWindow = 0;
  }
  const uint32_t t = testClock.ticks[testClock.next];
  if (testClock.next + 1 < testClock.ticks.size()) ++testClock.next;
  else testClock.lastTaken = true;
  return t;
}

void grabFrame(const char* fileName, int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // A picture drawn off-screen (full screen without a mode switch) is bound for reading already.
  GLint readFramebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  if (readFramebuffer == 0) glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  FILE* file = std::fopen(fileName, "wb");
  if (!file) return;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  for (int y = height - 1; y >= 0; --y) std::fwrite(&rgb[static_cast<size_t>(y) * width * 3], 1, width * 3, file);
  std::fclose(file);
}

// After the frame that took the last tick: the picture, then the window's destruction branch (as
// Escape runs it), before the swap shows the frame; or, holding, the process stops itself once the
// frame is on the screen, and ends as above when it is continued.
void grabLastFrame(os::WindowHandle window, int width, int height) {
  if (!testClock.lastTaken || !testClock.grabFile || width <= 0) return;
  grabFrame(testClock.grabFile, width, height);
  testClock.grabFile = nullptr;
  if (testClock.holdShown) testClock.heldWindow = window;
  else os::sendMessage(window, os::WM_DESTROY, 0, 0);
}

}  // namespace

void installTestHooks() {
  if (const char* list = std::getenv("VIREOLUX_TEST_CLOCK")) {
    for (const char* p = list; *p;) {
      char* end = nullptr;
      const unsigned long v = std::strtoul(p, &end, 10);
      if (end == p) break;
      testClock.ticks.push_back(static_cast<uint32_t>(v));
      p = *end == ',' ? end + 1 : end;
    }
  }
  if (testClock.ticks.empty()) return;
  testClock.grabFile = std::getenv("VIREOLUX_TEST_GRAB");
  testClock.holdShown = std::getenv("VIREOLUX_TEST_HOLD_SHOWN") != nullptr;
  os::setTickSource(scriptedTick);
  os::setFrameHook(grabLastFrame);
}
