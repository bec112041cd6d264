// A fake of the operating-system contract for tests. It behaves like the real one where the
// callers can tell (WM_CREATE inside createWindow, WM_DESTROY inside destroyWindow, one queue),
// logs every call and honours the fault switches.
#include "os_fake.h"

#include <cstdarg>
#include <cstdio>
#include <deque>

#include "faults.h"

namespace {

struct FakeState {
  std::vector<std::string> calls;
  std::deque<os::Message> posted;
  std::deque<os::Message> queued;
  std::vector<uint32_t> ticks;
  size_t tickIndex = 0;
  uint32_t modeWidth = 800, modeHeight = 600, modeBits = 32;
  std::string className;
  os::WindowProc windowProc = nullptr;
  bool windowAlive = false;
  bool windowEverCreated = false;
  bool contextAlive = false;
  bool contextCurrent = false;
  bool switched = false;
  int cursor = 0;
};

FakeState state;
uint32_t (*tickSource)() = nullptr;
void (*swapHook)() = nullptr;
void (*callWatcher)(const std::string& line) = nullptr;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  state.calls.emplace_back(line);
  if (callWatcher) callWatcher(state.calls.back());
}

constexpr os::WindowHandle kWindow = 1;
constexpr os::GLContext kContext = 1;

}  // namespace

namespace fakeos {

void reset() {
  state = FakeState{};
  tickSource = nullptr;
  swapHook = nullptr;
  callWatcher = nullptr;
  os::clearFaults();
}
void onCall(void (*watcher)(const std::string& line)) { callWatcher = watcher; }
const std::vector<std::string>& calls() { return state.calls; }
bool called(const std::string& prefix) { return countCalls(prefix) > 0; }
int countCalls(const std::string& prefix) {
  int n = 0;
  for (const std::string& c : state.calls) n += c.compare(0, prefix.size(), prefix) == 0;
  return n;
}
void queueMessage(const os::Message& message) { state.queued.push_back(message); }
size_t queuedMessages() { return state.queued.size() + state.posted.size(); }
void setTicks(const std::vector<uint32_t>& ticks) {
  state.ticks = ticks;
  state.tickIndex = 0;
}
void onSwap(void (*hook)()) { swapHook = hook; }
void setAvailableMode(uint32_t width, uint32_t height, uint32_t bits) {
  state.modeWidth = width;
  state.modeHeight = height;
  state.modeBits = bits;
}
int cursorCount() { return state.cursor; }
bool displaySwitched() { return state.switched; }
bool windowAlive() { return state.windowAlive; }
bool contextCurrent() { return state.contextCurrent; }

}  // namespace fakeos

namespace os {

bool registerClass(const WindowClass& windowClass) {
  log("registerClass %s style=%u", windowClass.className, windowClass.style);
  if (shouldFail(Op::RegisterClass)) return false;
  state.className = windowClass.className;
  state.windowProc = windowClass.windowProc;
  return true;
}

int changeDisplaySettings(const DisplayMode* mode, uint32_t flags) {
  if (!mode) {
    log("changeDisplaySettings restore flags=%u", flags);
    state.switched = false;
    return DISP_CHANGE_SUCCESSFUL;
  }
  log("changeDisplaySettings size=%u fields=0x%x %ux%ux%u flags=%u", mode->size, mode->fields,
      mode->pelsWidth, mode->pelsHeight, mode->bitsPerPel, flags);
  if (shouldFail(Op::ChangeDisplaySettings) || mode->pelsWidth != state.modeWidth ||
      mode->pelsHeight != state.modeHeight || mode->bitsPerPel != state.modeBits)
    return DISP_CHANGE_BADMODE;
  state.switched = true;
  return DISP_CHANGE_SUCCESSFUL;
}

WindowHandle createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                          int x, int y, int width, int height) {
  log("createWindow ex=0x%x class=%s title=%s style=0x%x at=%d,%d size=%dx%d", exStyle, className,
      title, style, x, y, width, height);
  if (shouldFail(Op::CreateWindow) || state.className != className || state.windowEverCreated) return 0;
  state.windowAlive = state.windowEverCreated = true;
  state.windowProc(kWindow, WM_CREATE, 0, 0);
  return kWindow;
}

int showCursor(bool show) {
  state.cursor += show ? 1 : -1;
  log("showCursor %d", show ? 1 : 0);
  return state.cursor;
}

int startupShowState() { return 10; }
void showWindow(WindowHandle window, int showState) { log("showWindow %u %d", window, showState); }
void updateWindow(WindowHandle window) {
  log("updateWindow %u", window);
  if (window == kWindow && state.windowAlive) state.windowProc(window, WM_PAINT, 0, 0);
}

DeviceContext getDC(WindowHandle window) {
  log("getDC %u", window);
  return window == kWindow && state.windowAlive ? 1 : 0;
}
int releaseDC(WindowHandle window, DeviceContext dc) {
  log("releaseDC %u %u", window, dc);
  return dc == 1 ? 1 : 0;
}

int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor* d) {
  log("choosePixelFormat dc=%u size=%u version=%u flags=0x%x type=%u colour=%u depth=%u alpha=%u "
      "accum=%u stencil=%u aux=%u layer=%u",
      dc, d->size, d->version, d->flags, d->pixelType, d->colorBits, d->depthBits, d->alphaBits,
      d->accumBits, d->stencilBits, d->auxBuffers, d->layerType);
  if (shouldFail(Op::ChoosePixelFormat) || dc == 0) return 0;
  return 1;
}
bool setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor*) {
  log("setPixelFormat dc=%u format=%d", dc, format);
  return dc != 0 && format != 0;
}

GLContext createContext(DeviceContext dc) {
  log("createContext dc=%u", dc);
  if (shouldFail(Op::CreateContext) || dc == 0) return 0;
  state.contextAlive = true;
  return kContext;
}
bool makeCurrent(DeviceContext dc, GLContext context) {
  log("makeCurrent dc=%u context=%u", dc, context);
  state.contextCurrent = context == kContext && state.contextAlive && dc != 0;
  return context == 0 || state.contextCurrent;
}
bool deleteContext(GLContext context) {
  log("deleteContext %u", context);
  if (context != kContext || !state.contextAlive) return false;
  state.contextAlive = state.contextCurrent = false;
  return true;
}

LResult defWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t) {
  log("defWindowProc %u msg=0x%x w=0x%lx", window, message, static_cast<unsigned long>(wParam));
  if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) return sendMessage(window, WM_CLOSE, 0, 0);
  if (message == WM_CLOSE) destroyWindow(window);
  return 0;
}
void postQuitMessage(int exitCode) {
  log("postQuitMessage %d", exitCode);
  state.posted.push_back({0, WM_QUIT, static_cast<uintptr_t>(exitCode), 0});
}
LResult sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  log("sendMessage %u msg=0x%x", window, message);
  if (window != kWindow || !state.windowAlive) return 0;
  return state.windowProc(window, message, wParam, lParam);
}
bool destroyWindow(WindowHandle window) {
  log("destroyWindow %u", window);
  if (window != kWindow || !state.windowAlive) return false;
  state.windowProc(window, WM_DESTROY, 0, 0);
  state.windowAlive = false;
  return true;
}

bool swapBuffers(DeviceContext dc) {
  log("swapBuffers %u", dc);
  if (swapHook) swapHook();
  return dc != 0;
}

bool peekMessage(Message* message, bool remove) {
  std::deque<Message>& queue = state.posted.empty() ? state.queued : state.posted;
  if (queue.empty()) return false;
  *message = queue.front();
  if (remove) queue.pop_front();
  return true;
}
bool getMessage(Message* message) {
  if (!peekMessage(message, true)) *message = {0, WM_QUIT, 0, 0};  // a test never blocks
  log("getMessage msg=0x%x", message->message);
  return message->message != WM_QUIT;
}
bool translateMessage(const Message* message) { return message->message == WM_KEYDOWN; }
LResult dispatchMessage(const Message* message) {
  log("dispatchMessage msg=0x%x", message->message);
  if (message->message == WM_QUIT || message->window != kWindow || !state.windowAlive) return 0;
  return state.windowProc(message->window, message->message, message->wParam, message->lParam);
}

uint32_t tickCount() {
  if (tickSource) return tickSource();
  if (state.ticks.empty()) return 0;
  const uint32_t t = state.ticks[state.tickIndex];
  if (state.tickIndex + 1 < state.ticks.size()) ++state.tickIndex;
  return t;
}
void setTickSource(uint32_t (*source)()) { tickSource = source; }

void quit() { log("quit"); }

}  // namespace os
