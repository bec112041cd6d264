// The operating-system contract (os.h) on SDL2.
//
// SDL has no window classes, device contexts or message queue of the kind the callers expect, so
// this file keeps a small model of them: one registered class table, windows numbered from 1 whose
// device context has the same number, and a queue in which SDL events appear as messages. Window
// procedures run synchronously inside createWindow (WM_CREATE), destroyWindow (WM_DESTROY),
// sendMessage and dispatchMessage, as the callers rely on.
//
// The display mode chosen by changeDisplaySettings is applied when the full-screen window is
// created, and SDL gives the desktop mode back when that window leaves full screen or is destroyed.
// SDL keeps the screen saver off while its video subsystem runs.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "faults.h"
#include "os.h"

namespace os {
namespace {

struct ClassEntry {
  std::string name;
  WindowProc windowProc;
};

struct WindowEntry {
  SDL_Window* sdl = nullptr;
  WindowProc windowProc = nullptr;
  bool alive = false;
};

std::vector<ClassEntry> classes;
std::vector<WindowEntry> windows(1);  // index 0 is "no window"
std::vector<SDL_GLContext> contexts(1);
std::deque<Message> posted;           // messages posted by the program itself (quit)
int cursorCount = 0;
bool haveFullscreenMode = false;
SDL_DisplayMode fullscreenMode{};
uint32_t (*tickSource)() = nullptr;

// Whole-program tests script the clock and take a frame through the environment:
// VIREOLUX_TEST_CLOCK lists the tick counts to hand out in turn (the first is the start tick);
// on the frame that takes the last one, VIREOLUX_TEST_GRAB names a binary PPM that receives the
// finished picture, and the show then ends as if Escape had been pressed.
struct TestClock {
  std::vector<uint32_t> ticks;
  size_t next = 0;
  const char* grabFile = nullptr;
  bool lastTaken = false;
};

TestClock& testClock() {
  static TestClock clock = [] {
    TestClock c;
    if (const char* list = std::getenv("VIREOLUX_TEST_CLOCK")) {
      for (const char* p = list; *p;) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end == p) break;
        c.ticks.push_back(static_cast<uint32_t>(v));
        p = *end == ',' ? end + 1 : end;
      }
    }
    c.grabFile = std::getenv("VIREOLUX_TEST_GRAB");
    return c;
  }();
  return clock;
}

void grabFrame(const char* fileName, int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  FILE* file = std::fopen(fileName, "wb");
  if (!file) return;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  for (int y = height - 1; y >= 0; --y) std::fwrite(&rgb[static_cast<size_t>(y) * width * 3], 1, width * 3, file);
  std::fclose(file);
}

// SDL writes WM_NAME in the encoding of the locale, which the dialog's toolkit has taken from the
// environment by then: under a UTF-8 locale the property's type is "UTF-8", which window lists and
// name searches (xdotool search --name) do not read. Both title properties are written here the
// standard way: WM_NAME as STRING (Latin-1, of which ASCII is a part) or, for other text,
// UTF8_STRING; _NET_WM_NAME always as UTF8_STRING.
void setX11Title(SDL_Window* window, const char* title) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const auto* text = reinterpret_cast<const unsigned char*>(title);
  const int length = static_cast<int>(std::strlen(title));
  bool ascii = true;
  for (int i = 0; i < length; ++i) ascii = ascii && text[i] < 0x80;
  XChangeProperty(display, xwindow, XA_WM_NAME, ascii ? XA_STRING : utf8, 8, PropModeReplace, text, length);
  XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  text, length);
  XFlush(display);
}

bool videoReady() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // SDL would turn SIGINT and SIGTERM into a quit event, which the message model has no use for;
  // the program handles those signals itself (stop_signal.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

WindowEntry* entry(WindowHandle window) {
  if (window == 0 || window >= windows.size() || !windows[window].alive) return nullptr;
  return &windows[window];
}

WindowHandle handleOf(uint32_t sdlWindowId) {
  for (WindowHandle w = 1; w < windows.size(); ++w)
    if (windows[w].alive && SDL_GetWindowID(windows[w].sdl) == sdlWindowId) return w;
  return 0;
}

bool depthMatches(uint32_t format, uint32_t bitsPerPel) {
  const int bits = SDL_BITSPERPIXEL(format);
  if (bitsPerPel == 32) return bits == 24 || bits == 32;  // 32-bit modes are 24 bits of colour
  if (bitsPerPel == 16) return bits == 15 || bits == 16;
  return bits == static_cast<int>(bitsPerPel);
}

uintptr_t virtualKey(SDL_Keycode key) {
  if (key == SDLK_ESCAPE) return VK_ESCAPE;
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uintptr_t>(key - SDLK_a + 'A');
  if ((key >= SDLK_0 && key <= SDLK_9) || key == SDLK_SPACE || key == SDLK_RETURN) return key;
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uintptr_t>(0x70 + key - SDLK_F1);
  return static_cast<uintptr_t>(key & 0xFF);
}

// The message an SDL event stands for. Events the callers have no use for become WM_NULL messages,
// which still count as the frame's one message and go to the default procedure.
Message toMessage(const SDL_Event& event) {
  Message m{0, WM_NULL, 0, 0};
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      m.window = handleOf(event.key.windowID);
      m.message = event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP;
      m.wParam = virtualKey(event.key.keysym.sym);
      m.lParam = event.key.repeat ? (1 << 30) : 0;
      break;
    case SDL_TEXTINPUT:
      m.window = handleOf(event.text.windowID);
      m.message = WM_CHAR;
      m.wParam = static_cast<unsigned char>(event.text.text[0]);
      break;
    case SDL_MOUSEMOTION:
      m.window = handleOf(event.motion.windowID);
      m.message = WM_MOUSEMOVE;
      m.lParam = (event.motion.x & 0xFFFF) | ((event.motion.y & 0xFFFF) << 16);
      break;
    case SDL_WINDOWEVENT:
      m.window = handleOf(event.window.windowID);
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        m.message = WM_SYSCOMMAND;
        m.wParam = SC_CLOSE;
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        m.message = WM_PAINT;
      }
      break;
    default:
      break;
  }
  return m;
}

}  // namespace

bool registerClass(const WindowClass& windowClass) {
  if (shouldFail(Op::RegisterClass) || !windowClass.className || !windowClass.windowProc) return false;
  if (!videoReady()) return false;
  for (const ClassEntry& c : classes)
    if (c.name == windowClass.className) return false;  // already registered
  classes.push_back({windowClass.className, windowClass.windowProc});
  return true;
}

int changeDisplaySettings(const DisplayMode* mode, uint32_t flags) {
  if (!mode) {
    haveFullscreenMode = false;
    for (WindowEntry& w : windows)
      if (w.alive && (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_FULLSCREEN)) SDL_SetWindowFullscreen(w.sdl, 0);
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (shouldFail(Op::ChangeDisplaySettings) || !videoReady() || !(flags & CDS_FULLSCREEN))
    return DISP_CHANGE_BADMODE;
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode candidate;
    if (SDL_GetDisplayMode(0, i, &candidate) != 0) continue;
    if (static_cast<uint32_t>(candidate.w) == mode->pelsWidth &&
        static_cast<uint32_t>(candidate.h) == mode->pelsHeight &&
        depthMatches(candidate.format, mode->bitsPerPel)) {
      fullscreenMode = candidate;
      haveFullscreenMode = true;
      return DISP_CHANGE_SUCCESSFUL;
    }
  }
  return DISP_CHANGE_BADMODE;
}

WindowHandle createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                          int x, int y, int width, int height) {
  (void)exStyle;
  if (shouldFail(Op::CreateWindow) || width <= 0 || height <= 0) return 0;
  const ClassEntry* windowClass = nullptr;
  for (const ClassEntry& c : classes)
    if (c.name == className) windowClass = &c;
  if (!windowClass) return 0;

  // The GL attributes must be in place before the window exists (they pick its visual);
  // setPixelFormat may still lower the colour sizes.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  const bool captioned = (style & WS_CAPTION) == WS_CAPTION;
  if (!captioned) {
    flags |= SDL_WINDOW_BORDERLESS;
    if (haveFullscreenMode) flags |= SDL_WINDOW_FULLSCREEN;
  }
  // A popup-style window asked to go "where the system likes" lands in the top-left corner.
  const int px = x == CW_USEDEFAULT ? 0 : x;
  const int py = y == CW_USEDEFAULT ? 0 : y;
  SDL_Window* sdl = SDL_CreateWindow(title ? title : "", px, py, width, height, flags);
  if (!sdl) return 0;
  setX11Title(sdl, title ? title : "");
  if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowDisplayMode(sdl, &fullscreenMode);

  windows.push_back({sdl, windowClass->windowProc, true});
  const WindowHandle handle = static_cast<WindowHandle>(windows.size() - 1);
  windowClass->windowProc(handle, WM_CREATE, 0, 0);
  if ((style & WS_VISIBLE) && entry(handle)) SDL_ShowWindow(sdl);
  return entry(handle) ? handle : 0;
}

int showCursor(bool show) {
  cursorCount += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return cursorCount;
}

int startupShowState() { return 10; }  // "show in the default way"

void showWindow(WindowHandle window, int showState) {
  if (WindowEntry* w = entry(window); w && showState != 0) SDL_ShowWindow(w->sdl);
}

void updateWindow(WindowHandle window) {
  if (WindowEntry* w = entry(window)) w->windowProc(window, WM_PAINT, 0, 0);
}

DeviceContext getDC(WindowHandle window) { return entry(window) ? window : 0; }

int releaseDC(WindowHandle window, DeviceContext dc) { return entry(window) && dc == window ? 1 : 0; }

int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor* descriptor) {
  if (shouldFail(Op::ChoosePixelFormat) || !entry(dc) || !descriptor) return 0;
  const uint32_t required = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  if ((descriptor->flags & required) != required || descriptor->pixelType != PFD_TYPE_RGBA) return 0;
  return 1;
}

bool setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor* descriptor) {
  if (!entry(dc) || format != 1 || !descriptor) return false;
  const int channel = descriptor->colorBits <= 16 ? 5 : 8;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, descriptor->depthBits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (descriptor->flags & PFD_DOUBLEBUFFER) ? 1 : 0);
  return true;
}

GLContext createContext(DeviceContext dc) {
  WindowEntry* w = entry(dc);
  if (shouldFail(Op::CreateContext) || !w) return 0;
  SDL_GLContext context = SDL_GL_CreateContext(w->sdl);
  if (!context) return 0;
  contexts.push_back(context);
  return static_cast<GLContext>(contexts.size() - 1);
}

bool makeCurrent(DeviceContext dc, GLContext context) {
  WindowEntry* w = entry(dc);
  if (context == 0) return SDL_GL_MakeCurrent(w ? w->sdl : nullptr, nullptr) == 0;
  if (!w || context >= contexts.size() || !contexts[context]) return false;
  return SDL_GL_MakeCurrent(w->sdl, contexts[context]) == 0;
}

bool deleteContext(GLContext context) {
  if (context == 0 || context >= contexts.size() || !contexts[context]) return false;
  SDL_GL_DeleteContext(contexts[context]);
  contexts[context] = nullptr;
  return true;
}

LResult defWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  (void)lParam;
  if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) return sendMessage(window, WM_CLOSE, 0, 0);
  if (message == WM_CLOSE) destroyWindow(window);
  return 0;
}

void postQuitMessage(int exitCode) { posted.push_back({0, WM_QUIT, static_cast<uintptr_t>(exitCode), 0}); }

LResult sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowEntry* w = entry(window);
  return w ? w->windowProc(window, message, wParam, lParam) : 0;
}

bool destroyWindow(WindowHandle window) {
  WindowEntry* w = entry(window);
  if (!w) return false;
  w->windowProc(window, WM_DESTROY, 0, 0);
  // The rest of a frame may still draw after the window is closed: with no context current those
  // calls do nothing instead of reaching a drawable that is gone.
  if (SDL_GL_GetCurrentWindow() == w->sdl) SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_DestroyWindow(w->sdl);
  w->alive = false;
  w->sdl = nullptr;
  return true;
}

bool swapBuffers(DeviceContext dc) {
  WindowEntry* w = entry(dc);
  if (!w) return false;
  TestClock& clock = testClock();
  if (clock.lastTaken && clock.grabFile) {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w->sdl, &width, &height);
    grabFrame(clock.grabFile, width, height);
    clock.grabFile = nullptr;
    w->windowProc(dc, WM_DESTROY, 0, 0);
  }
  SDL_GL_SwapWindow(w->sdl);
  return true;
}

bool peekMessage(Message* message, bool remove) {
  if (!posted.empty()) {
    *message = posted.front();
    if (remove) posted.pop_front();
    return true;
  }
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_PumpEvents();
  SDL_Event event;
  if (SDL_PeepEvents(&event, 1, remove ? SDL_GETEVENT : SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1)
    return false;
  *message = toMessage(event);
  return true;
}

bool getMessage(Message* message) {
  while (!peekMessage(message, true)) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      *message = {0, WM_QUIT, 0, 0};
      return false;
    }
    SDL_WaitEventTimeout(nullptr, 10);
  }
  return message->message != WM_QUIT;
}

bool translateMessage(const Message* message) {
  // SDL reports typed characters as events of their own (WM_CHAR above).
  return message && message->message == WM_KEYDOWN;
}

LResult dispatchMessage(const Message* message) {
  if (!message || message->message == WM_QUIT) return 0;
  WindowEntry* w = entry(message->window);
  if (!w) return 0;
  return w->windowProc(message->window, message->message, message->wParam, message->lParam);
}

uint32_t tickCount() {
  if (tickSource) return tickSource();
  TestClock& clock = testClock();
  if (clock.ticks.empty()) return SDL_GetTicks();
  const uint32_t t = clock.ticks[clock.next];
  if (clock.next + 1 < clock.ticks.size()) ++clock.next;
  else clock.lastTaken = true;
  return t;
}

void setTickSource(uint32_t (*source)()) { tickSource = source; }

void quit() { SDL_Quit(); }

}  // namespace os
