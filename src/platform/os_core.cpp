// The message model of os.h, written once for every system (see os_core.h).
#include "os_core.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "faults.h"

namespace os {
namespace {

// Implements the window, message, context and key-state calls on one process-wide model and passes
// the rest to backend(). Handles are indexes into tables that only grow, and each call checks its
// handle through entry() or contextOf() before reaching the backend. A program registers a class,
// creates a window of it, then loops over getMessage and dispatchMessage, which run the class's
// procedure directly on the caller's stack. Messages the program posts itself are taken before
// system events, and key state changes only as messages leave the queue.
struct ClassEntry {
  std::string name;
  WindowProc windowProc;
};

// An entry outlives its window: destroyWindow only clears alive, so an old number fails in entry()
// instead of reaching a newer window.
struct WindowEntry {
  WindowProc windowProc = nullptr;
  bool alive = false;
};

// Everything the calls remember sits in this one value, so resetModel can restore the starting
// state by assigning a fresh one.
struct Model {
  std::vector<ClassEntry> classes;
  std::vector<WindowEntry> windows = std::vector<WindowEntry>(1);  // index 0 is "no window"
  std::vector<void*> contexts = std::vector<void*>(1);            // index 0 is "no context"
  std::deque<Message> posted;  // messages posted by the program itself (quit)
  int cursorCount = 0;
  uint32_t (*tickSource)() = nullptr;
  FrameHook frameHook = nullptr;
  // Keys down as of the last message taken from the queue, by virtual key; the two Shift and the
  // two Control keys each have a slot of their own (kLeftShift...).
  bool keysDown[256] = {};
};

enum : uintptr_t { kLeftShift = 0xA0, kRightShift = 0xA1, kLeftControl = 0xA2, kRightControl = 0xA3 };

Model model;

// The format attribute lets the compiler check each caller's arguments against its format string.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...) {
  Backend& system = backend();
  if (!system.traces) return;
  // vsnprintf cuts a longer line at 255 characters and still terminates it.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  system.trace(line);
}

// Gives nullptr for 0, unknown numbers and destroyed windows. The pointer holds only until
// createWindow next grows the table, which a window procedure may cause, so don't use it after
// running one.
WindowEntry* entry(WindowHandle window) {
  if (window == 0 || window >= model.windows.size() || !model.windows[window].alive) return nullptr;
  return &model.windows[window];
}

// Handle 0 needs no test of its own, because slot 0 holds nullptr, as does the slot of a deleted
// context.
void* contextOf(GLContext context) {
  return context < model.contexts.size() ? model.contexts[context] : nullptr;
}

// The key-state slot a key message stands for.
uintptr_t keySlot(const Message& m) {
  // Bits 16 to 23 of lParam hold the scan code and bit 24 the extended flag. For Shift with lParam
  // 0x00360001 the scan is 0x36, so the slot is 0xA1, the right Shift. The two Control keys share
  // a scan code and differ by the flag.
  const unsigned scan = (static_cast<uintptr_t>(m.lParam) >> 16) & 0xFF;
  const bool extended = (m.lParam >> 24) & 1;
  if (m.wParam == VK_SHIFT) return scan == 0x36 ? kRightShift : kLeftShift;
  if (m.wParam == VK_CONTROL) return extended ? kRightControl : kLeftControl;
  return m.wParam;
}

void noteKey(const Message& m) {
  // The range test keeps the index inside the 256 slots of keysDown; slot 0 is never written.
  if ((m.message != WM_KEYDOWN && m.message != WM_KEYUP) || m.wParam == 0 || m.wParam > 0xFF) return;
  model.keysDown[keySlot(m)] = m.message == WM_KEYDOWN;
}

}  // namespace

// Only the model is replaced. The backend isn't told, so surfaces and contexts it still holds are
// not released here.
void resetModel() { model = Model{}; }

int cursorCounter() { return model.cursorCount; }
size_t postedMessages() { return model.posted.size(); }

bool registerClass(const WindowClass& windowClass) {
  trace("registerClass %s style=%u", windowClass.className, windowClass.style);
  // The fault switch is asked first here and in the other calls that have one, so it is consulted
  // even when the arguments would be refused anyway.
  if (shouldFail(Op::RegisterClass) || !windowClass.className || !windowClass.windowProc) return false;
  if (!backend().start()) return false;
  for (const ClassEntry& c : model.classes)
    if (c.name == windowClass.className) return false;  // already registered
  model.classes.push_back({windowClass.className, windowClass.windowProc});
  return true;
}

int changeDisplaySettings(const DisplayMode* mode, uint32_t flags) {
  // The way back to the desktop mode skips the fault switch, so only the backend decides its
  // result.
  if (!mode) {
    trace("changeDisplaySettings restore flags=%u", flags);
    return backend().changeMode(nullptr, flags);
  }
  trace("changeDisplaySettings size=%u fields=0x%x %ux%ux%u flags=%u", mode->size, mode->fields,
        mode->pelsWidth, mode->pelsHeight, mode->bitsPerPel, flags);
  if (shouldFail(Op::ChangeDisplaySettings)) return DISP_CHANGE_BADMODE;
  return backend().changeMode(mode, flags);
}

WindowHandle createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                          int x, int y, int width, int height) {
  trace("createWindow ex=0x%x class=%s title=%s style=0x%x at=%d,%d size=%dx%d", exStyle, className,
        title, style, x, y, width, height);
  if (shouldFail(Op::CreateWindow) || !className || width <= 0 || height <= 0) return 0;
  WindowProc windowProc = nullptr;
  // registerClass refuses duplicate names, so at most one entry matches and the loop needs no
  // break.
  for (const ClassEntry& c : model.classes)
    if (c.name == className) windowProc = c.windowProc;
  if (!windowProc) return 0;

  const WindowHandle handle = static_cast<WindowHandle>(model.windows.size());
  if (!backend().createSurface(handle, title ? title : "", style, x, y, width, height)) return 0;
  // The entry must exist before WM_CREATE is sent, because the procedure may already call
  // functions that look the handle up.
  model.windows.push_back({windowProc, true});
  windowProc(handle, WM_CREATE, 0, 0);
  // The procedure may have destroyed the window during WM_CREATE, so the handle is looked up again
  // before showing it and before returning it.
  if ((style & WS_VISIBLE) && entry(handle)) backend().showSurface(handle);
  return entry(handle) ? handle : 0;
}

bool setWindowText(WindowHandle window, const char* text) {
  trace("setWindowText %u %s", window, text ? text : "");
  if (!entry(window)) return false;
  backend().setTitle(window, text ? text : "");
  return true;
}

// Calls count up and down, and the cursor shows while the count is 0 or more. From 0, two hides
// give -2; one show gives -1, still hidden, and a second gives 0, visible.
int showCursor(bool show) {
  model.cursorCount += show ? 1 : -1;
  trace("showCursor %d", show ? 1 : 0);
  backend().setCursorVisible(model.cursorCount >= 0);
  return model.cursorCount;
}

int startupShowState() { return 10; }  // "show in the default way"

void showWindow(WindowHandle window, int showState) {
  trace("showWindow %u %d", window, showState);
  if (entry(window) && showState != 0) backend().showSurface(window);
}

void updateWindow(WindowHandle window) {
  trace("updateWindow %u", window);
  // WM_PAINT goes straight to the procedure and is never queued, so painting is done when this
  // returns.
  if (WindowEntry* w = entry(window)) w->windowProc(window, WM_PAINT, 0, 0);
}

DeviceContext getDC(WindowHandle window) {
  trace("getDC %u", window);
  return entry(window) ? window : 0;
}

int releaseDC(WindowHandle window, DeviceContext dc) {
  trace("releaseDC %u %u", window, dc);
  return entry(window) && dc == window ? 1 : 0;
}

int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor* d) {
  if (d)
    trace("choosePixelFormat dc=%u size=%u version=%u flags=0x%x type=%u colour=%u depth=%u alpha=%u "
          "accum=%u stencil=%u aux=%u layer=%u",
          dc, d->size, d->version, d->flags, d->pixelType, d->colorBits, d->depthBits, d->alphaBits,
          d->accumBits, d->stencilBits, d->auxBuffers, d->layerType);
  if (shouldFail(Op::ChoosePixelFormat) || !entry(dc) || !d) return 0;
  const uint32_t required = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  // Both flags must be set; comparing with required rather than testing for nonzero refuses a
  // descriptor that has just one.
  if ((d->flags & required) != required || d->pixelType != PFD_TYPE_RGBA) return 0;
  return backend().choosePixelFormat(dc, *d);
}

bool setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor* descriptor) {
  trace("setPixelFormat dc=%u format=%d", dc, format);
  if (!entry(dc) || format != 1 || !descriptor) return false;
  return backend().setPixelFormat(dc, *descriptor);
}

GLContext createContext(DeviceContext dc) {
  trace("createContext dc=%u", dc);
  if (shouldFail(Op::CreateContext) || !entry(dc)) return 0;
  void* context = backend().createContext(dc);
  if (!context) return 0;
  // The slot index becomes the handle: the first context gets 1. Slots are kept after deletion, so
  // handles are not reused.
  model.contexts.push_back(context);
  return static_cast<GLContext>(model.contexts.size() - 1);
}

bool makeCurrent(DeviceContext dc, GLContext context) {
  trace("makeCurrent dc=%u context=%u", dc, context);
  const bool live = entry(dc) != nullptr;
  // Releasing the current context has to work even after its window is gone, so a dead dc is
  // passed on as 0 instead of failing.
  if (context == 0) return backend().makeCurrent(live ? dc : 0, nullptr);
  void* system = contextOf(context);
  if (!live || !system) return false;
  return backend().makeCurrent(dc, system);
}

bool deleteContext(GLContext context) {
  trace("deleteContext %u", context);
  void* system = contextOf(context);
  if (!system) return false;
  backend().deleteContext(system);
  model.contexts[context] = nullptr;
  return true;
}

LResult defWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  (void)lParam;
  trace("defWindowProc %u msg=0x%x w=0x%lx", window, message, static_cast<unsigned long>(wParam));
  // Closing goes through the window's own procedure first, which can act on WM_CLOSE or swallow
  // it. Only if it hands WM_CLOSE back here is the window destroyed.
  if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) return sendMessage(window, WM_CLOSE, 0, 0);
  if (message == WM_CLOSE) destroyWindow(window);
  return 0;
}

void postQuitMessage(int exitCode) {
  trace("postQuitMessage %d", exitCode);
  // The exit code travels in wParam; a negative code wraps to a large unsigned value and must be
  // cast back to int by the reader.
  model.posted.push_back({0, WM_QUIT, static_cast<uintptr_t>(exitCode), 0});
}

LResult sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  trace("sendMessage %u msg=0x%x", window, message);
  WindowEntry* w = entry(window);
  return w ? w->windowProc(window, message, wParam, lParam) : 0;
}

bool destroyWindow(WindowHandle window) {
  trace("destroyWindow %u", window);
  WindowEntry* w = entry(window);
  if (!w) return false;
  // The window is still alive during WM_DESTROY, so the procedure can use its handle and contexts
  // for clean-up before the surface goes.
  w->windowProc(window, WM_DESTROY, 0, 0);
  backend().destroySurface(window);
  // Indexed afresh rather than through w, since the procedure may have created a window and moved
  // the table.
  model.windows[window].alive = false;
  return true;
}

bool swapBuffers(DeviceContext dc) {
  trace("swapBuffers %u", dc);
  const bool live = entry(dc) != nullptr;
  // The hook runs before the backend swaps, and also for a dead window, for which it gets size 0
  // by 0.
  if (model.frameHook) {
    int width = 0, height = 0;
    if (live) backend().surfaceSize(dc, &width, &height);
    model.frameHook(dc, width, height);
  }
  return live && backend().swap(dc);
}

bool peekMessage(Message* message, bool remove) {
  if (!model.posted.empty()) {
    *message = model.posted.front();
    if (remove) model.posted.pop_front();
  } else if (!backend().nextEvent(message, remove)) {
    return false;
  }
  // A message that is only looked at leaves the key state alone; it counts once it is removed.
  if (remove) noteKey(*message);
  return true;
}

// Blocks until a message arrives. WM_QUIT, posted or made up here once the backend can deliver
// nothing more, gives false and so ends the caller's loop.
bool getMessage(Message* message) {
  while (!peekMessage(message, true)) {
    if (!backend().waitForEvent()) {
      *message = {0, WM_QUIT, 0, 0};  // nothing can come any more
      break;
    }
  }
  trace("getMessage msg=0x%x", message->message);
  return message->message != WM_QUIT;
}

bool translateMessage(const Message* message) {
  // Typed characters come from the system as messages of their own (WM_CHAR).
  return message && message->message == WM_KEYDOWN;
}

LResult dispatchMessage(const Message* message) {
  if (!message) return 0;
  trace("dispatchMessage msg=0x%x", message->message);
  if (message->message == WM_QUIT) return 0;
  WindowEntry* w = entry(message->window);
  if (!w) return 0;
  return w->windowProc(message->window, message->message, message->wParam, message->lParam);
}

int16_t getKeyState(int virtualKey) {
  trace("getKeyState 0x%x", virtualKey);
  bool down = false;
  // The generic codes combine both sides, so Shift stays down when one of two held Shift keys is
  // released.
  if (virtualKey == VK_SHIFT)
    down = model.keysDown[kLeftShift] || model.keysDown[kRightShift];
  else if (virtualKey == VK_CONTROL)
    down = model.keysDown[kLeftControl] || model.keysDown[kRightControl];
  else if (virtualKey > 0 && virtualKey <= 0xFF)
    down = model.keysDown[virtualKey];
  // As a signed 16-bit value this is -128, so testing for a negative result works as well as
  // testing the high bit.
  return down ? static_cast<int16_t>(0xFF80) : 0;  // the high bit: down
}

// A tick source that has been set replaces the backend's clock entirely, until it is set to
// nullptr again.
uint32_t tickCount() { return model.tickSource ? model.tickSource() : backend().ticks(); }
void setTickSource(uint32_t (*source)()) { model.tickSource = source; }
void setFrameHook(FrameHook hook) { model.frameHook = hook; }

void quit() {
  trace("quit");
  backend().quit();
}

}  // namespace os
