// A resizable window through os:: on the real system, for resizable_window.sh: a 160 x 120 picture,
// its left half red and its right half green, drawn every 15 ms until P stops the drawing. Prints
// each drawable size the swaps see ("drawable WxH"), every key message with the Shift and Control
// states ("key 0x25 shift 1 control 0"), and "drawing stopped"; T sets the title to "retitled",
// Escape ends it.
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "os.h"

namespace {

bool running = true, drawing = true;

os::LResult windowProc(os::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == os::WM_KEYDOWN) {
    std::printf("key 0x%02x shift %d control %d\n", static_cast<unsigned>(wParam), os::getKeyState(os::VK_SHIFT) < 0,
                os::getKeyState(os::VK_CONTROL) < 0);
    if (wParam == 'T') os::setWindowText(window, "retitled");
    if (wParam == 'P') {
      drawing = false;
      std::printf("drawing stopped\n");
    }
    if (wParam == os::VK_ESCAPE) running = false;
    std::fflush(stdout);
    return 0;
  }
  if (message == os::WM_SYSCOMMAND && wParam == os::SC_CLOSE) {
    running = false;
    return 0;
  }
  return os::defWindowProc(window, message, wParam, lParam);
}

void draw() {
  glViewport(0, 0, 160, 120);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(80, 0, 80, 120);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

int main() {
  os::setFrameHook([](os::WindowHandle, int width, int height) {
    static int lastWidth = -1, lastHeight = -1;
    if (width == lastWidth && height == lastHeight) return;
    lastWidth = width;
    lastHeight = height;
    std::printf("drawable %dx%d\n", width, height);
    std::fflush(stdout);
  });
  if (!os::registerClass({os::CS_HREDRAW | os::CS_VREDRAW, windowProc, "resizable"})) return 2;
  const uint32_t style = os::WS_CAPTION | os::WS_SYSMENU | os::WS_THICKFRAME | os::WS_VISIBLE;
  const os::WindowHandle window = os::createWindow(0, "resizable", "resizable test", style, 0, 0, 160, 120);
  if (!window) return 3;
  const os::DeviceContext dc = os::getDC(window);
  os::PixelFormatDescriptor pfd{};
  pfd.size = sizeof pfd;
  pfd.version = 1;
  pfd.flags = os::PFD_DRAW_TO_WINDOW | os::PFD_SUPPORT_OPENGL | os::PFD_DOUBLEBUFFER;
  pfd.colorBits = 32;
  pfd.depthBits = 16;
  const int format = os::choosePixelFormat(dc, &pfd);
  if (!format || !os::setPixelFormat(dc, format, &pfd)) return 4;
  const os::GLContext context = os::createContext(dc);
  if (!context || !os::makeCurrent(dc, context)) return 5;
  std::printf("ready\n");
  std::fflush(stdout);
  while (running) {
    os::Message m{};
    while (running && os::peekMessage(&m, true)) os::dispatchMessage(&m);
    if (drawing) {
      draw();
      os::swapBuffers(dc);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  os::makeCurrent(0, 0);
  os::deleteContext(context);
  os::destroyWindow(window);
  os::quit();
  return 0;
}
