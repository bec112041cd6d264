// The operating-system contract (os.h) without any display: Mesa's EGL on its surfaceless
// platform, drawing into an off-screen pbuffer of the window's size. Used by the offline renderer,
// which works on machines with no X server at all. The "window" has no messages, and the tick
// counter is whatever the renderer sets (a virtual clock).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "faults.h"
#include "headless.h"
#include "os.h"

namespace os {
namespace {

struct HeadlessState {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
  std::string className;
  WindowProc windowProc = nullptr;
  bool windowAlive = false;
  int width = 0, height = 0;
  int cursor = 0;
  std::deque<Message> posted;
};

HeadlessState state;
uint32_t (*tickSource)() = nullptr;
void (*swapHook)() = nullptr;
constexpr WindowHandle kWindow = 1;
constexpr GLContext kContext = 1;

bool openEgl() {
  if (state.display != EGL_NO_DISPLAY) return true;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return false;
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
  state.display = display;
  return true;
}

}  // namespace

void setHeadlessSwapHook(void (*hook)()) { swapHook = hook; }

bool registerClass(const WindowClass& windowClass) {
  if (shouldFail(Op::RegisterClass) || !openEgl()) return false;
  state.className = windowClass.className;
  state.windowProc = windowClass.windowProc;
  return true;
}

int changeDisplaySettings(const DisplayMode* mode, uint32_t) {
  // There is no screen to switch; full screen is simply the pbuffer's size.
  return mode && shouldFail(Op::ChangeDisplaySettings) ? DISP_CHANGE_BADMODE : DISP_CHANGE_SUCCESSFUL;
}

WindowHandle createWindow(uint32_t, const char* className, const char*, uint32_t, int, int, int width,
                          int height) {
  if (shouldFail(Op::CreateWindow) || state.className != className || width <= 0 || height <= 0 ||
      state.windowAlive)
    return 0;
  state.width = width;
  state.height = height;
  state.windowAlive = true;
  state.windowProc(kWindow, WM_CREATE, 0, 0);
  return kWindow;
}

int showCursor(bool show) { return state.cursor += show ? 1 : -1; }
int startupShowState() { return 10; }
void showWindow(WindowHandle, int) {}
void updateWindow(WindowHandle window) {
  if (window == kWindow && state.windowAlive) state.windowProc(window, WM_PAINT, 0, 0);
}

DeviceContext getDC(WindowHandle window) { return window == kWindow && state.windowAlive ? 1 : 0; }
int releaseDC(WindowHandle, DeviceContext dc) { return dc == 1 ? 1 : 0; }

int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor* descriptor) {
  if (shouldFail(Op::ChoosePixelFormat) || dc != 1 || !descriptor) return 0;
  const EGLint channel = descriptor->colorBits <= 16 ? 5 : 8;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE, channel, EGL_GREEN_SIZE, channel, EGL_BLUE_SIZE, channel,
                               EGL_DEPTH_SIZE, descriptor->depthBits, EGL_NONE};
  EGLint count = 0;
  if (!eglChooseConfig(state.display, attributes, &state.config, 1, &count) || count < 1) return 0;
  return 1;
}

bool setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor*) {
  if (dc != 1 || format != 1) return false;
  const EGLint attributes[] = {EGL_WIDTH, state.width, EGL_HEIGHT, state.height, EGL_NONE};
  state.surface = eglCreatePbufferSurface(state.display, state.config, attributes);
  return state.surface != EGL_NO_SURFACE;
}

GLContext createContext(DeviceContext dc) {
  if (shouldFail(Op::CreateContext) || dc != 1 || state.surface == EGL_NO_SURFACE) return 0;
  if (!eglBindAPI(EGL_OPENGL_API)) return 0;
  // A compatibility context: the show draws in immediate mode.
  state.context = eglCreateContext(state.display, state.config, EGL_NO_CONTEXT, nullptr);
  return state.context == EGL_NO_CONTEXT ? 0 : kContext;
}

bool makeCurrent(DeviceContext dc, GLContext context) {
  if (context == 0) return eglMakeCurrent(state.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (dc != 1 || context != kContext) return false;
  return eglMakeCurrent(state.display, state.surface, state.surface, state.context);
}

bool deleteContext(GLContext context) {
  if (context != kContext || state.context == EGL_NO_CONTEXT) return false;
  eglDestroyContext(state.display, state.context);
  state.context = EGL_NO_CONTEXT;
  return true;
}

LResult defWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) return sendMessage(window, WM_CLOSE, 0, 0);
  if (message == WM_CLOSE) destroyWindow(window);
  return 0;
}

void postQuitMessage(int exitCode) { state.posted.push_back({0, WM_QUIT, static_cast<uintptr_t>(exitCode), 0}); }

LResult sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (window != kWindow || !state.windowAlive) return 0;
  return state.windowProc(window, message, wParam, lParam);
}

bool destroyWindow(WindowHandle window) {
  if (window != kWindow || !state.windowAlive) return false;
  state.windowProc(window, WM_DESTROY, 0, 0);
  state.windowAlive = false;
  if (state.surface != EGL_NO_SURFACE) {
    eglMakeCurrent(state.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(state.display, state.surface);
    state.surface = EGL_NO_SURFACE;
  }
  return true;
}

bool swapBuffers(DeviceContext dc) {
  if (dc != 1 || state.surface == EGL_NO_SURFACE) return false;
  // A pbuffer swap never waits for the rasteriser: without this wait every frame drawn without a
  // read-back (the warm-up before --frame) stays queued with its vertices and state, and memory
  // grows by megabytes a frame. Waiting changes no pixel.
  glFinish();
  // The renderer reads the finished picture here, before it is presented.
  if (swapHook) swapHook();
  return eglSwapBuffers(state.display, state.surface);
}

bool peekMessage(Message* message, bool remove) {
  if (state.posted.empty()) return false;
  *message = state.posted.front();
  if (remove) state.posted.pop_front();
  return true;
}

bool getMessage(Message* message) {
  if (!peekMessage(message, true)) *message = {0, WM_QUIT, 0, 0};
  return message->message != WM_QUIT;
}

bool translateMessage(const Message* message) { return message && message->message == WM_KEYDOWN; }

LResult dispatchMessage(const Message* message) {
  if (!message || message->message == WM_QUIT || message->window != kWindow || !state.windowAlive) return 0;
  return state.windowProc(message->window, message->message, message->wParam, message->lParam);
}

uint32_t tickCount() { return tickSource ? tickSource() : 0; }
void setTickSource(uint32_t (*source)()) { tickSource = source; }

void quit() {}  // the off-screen display lives as long as the process

}  // namespace os
