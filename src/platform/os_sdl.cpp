// The system under the message model (os_core.h) on SDL2.
//
// Windows are SDL windows with a GL context; SDL events become messages. Full screen never changes
// the display's mode: the window is a borderless one covering the display the pointer is on, at
// the desktop's own resolution, and the program draws into an off-screen picture of the size it
// asked for, which every swap shows scaled to fit with black bars (scaled_presenter.h). Only where
// the GL driver has no framebuffer objects does full screen switch the display's mode as of old;
// SDL gives the desktop mode back when that window leaves full screen or is destroyed. A
// resizable captioned window shows its picture the same way, scaled into whatever size the user
// gives it. SDL keeps the screen saver off while its video subsystem runs.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "faults.h"
#include "os_core.h"
#include "scaled_presenter.h"
#include "sdl_keys.h"

namespace os {
namespace {

enum class Fullscreen { Off, Scaled, ModeSwitch };  // Off, as Xlib defines None as a macro

// Everything the SDL system holds for the program.
struct SdlState {
  std::vector<SDL_Window*> windows = std::vector<SDL_Window*>(1);  // by window number; nullptr: none
  // What the last full-screen request asked for: a scaled picture on the display `scaledDisplay`,
  // or a switch to `switchMode`. Applied to the next borderless window.
  Fullscreen fullscreen = Fullscreen::Off;
  int scaledDisplay = 0;
  SDL_DisplayMode switchMode{};
  int framebufferObjects = -1;  // whether the GL driver has them: -1 not asked yet, 0 no, 1 yes

  // The window that shows a scaled picture (0: none), whether the user may resize it (a captioned
  // window, shown again at once when resized or uncovered), the picture's size and colour depth,
  // and the context that holds the picture.
  WindowHandle scaledWindow = 0;
  bool scaledResizable = false;
  int scaledWidth = 0, scaledHeight = 0;
  int scaledColorBits = 32;
  void* scaledContext = nullptr;
  ScaledPresenter presenter;
};

SdlState sdl;

// SDL writes WM_NAME in the encoding of the locale, which the dialog's toolkit has taken from the
// environment by then: under a UTF-8 locale the property's type is "UTF-8", which window lists and
// name searches (xdotool search --name) do not read. Both title properties are written here the
// standard way: WM_NAME as STRING (Latin-1, of which ASCII is a part) or, for other text,
// UTF8_STRING; _NET_WM_NAME always as UTF8_STRING. Returns false where the window is not X11's.
bool setX11Title(SDL_Window* window, const char* title) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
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
  return true;
}

// ---- The desktop's mode, kept from a program that cannot give it back ----
// SDL gives the desktop its mode back when a switched window leaves full screen or is destroyed, or
// SDL quits; a program killed outright (SIGKILL) or crashing does none of that, and the screen would
// stay in the show's mode. So before the first switch the program starts a guard: itself again,
// made one by an environment variable before main runs, which notes the screen's configuration and
// waits on a socket whose other end only the program holds. When that end closes, however the
// program ended, the guard puts back every CRTC that is not as it noted, and the screen's size.

constexpr const char* kGuardVariable = "VIREOLUX_MODE_GUARD";
constexpr int kGuardFd = 3;

struct CrtcState {
  RRCrtc crtc;
  RRMode mode;
  int x, y;
  Rotation rotation;
  std::vector<RROutput> outputs;
  bool operator==(const CrtcState& o) const {
    return crtc == o.crtc && mode == o.mode && x == o.x && y == o.y && rotation == o.rotation && outputs == o.outputs;
  }
};

struct ScreenState {
  int width = 0, height = 0, mmWidth = 0, mmHeight = 0;
  std::vector<CrtcState> crtcs;
};

bool noteScreen(Display* display, ScreenState& state) {
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  // The root window's size from the server: DisplayWidth keeps the size the connection began with.
  Window parent;
  int x, y;
  unsigned width, height, border, depth;
  if (!XGetGeometry(display, root, &parent, &x, &y, &width, &height, &border, &depth)) return false;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (!resources) return false;
  state = ScreenState{static_cast<int>(width), static_cast<int>(height), DisplayWidthMM(display, screen),
                      DisplayHeightMM(display, screen), {}};
  for (int i = 0; i < resources->ncrtc; ++i) {
    XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
    if (!info) continue;
    state.crtcs.push_back({resources->crtcs[i], info->mode, info->x, info->y, info->rotation,
                           std::vector<RROutput>(info->outputs, info->outputs + info->noutput)});
    XRRFreeCrtcInfo(info);
  }
  XRRFreeScreenResources(resources);
  return true;
}

void restoreScreen(Display* display, const ScreenState& before) {
  ScreenState now;
  if (!noteScreen(display, now)) return;
  const Window root = DefaultRootWindow(display);
  // The screen grows first to hold the CRTCs as they were, and shrinks to its old size after them.
  if (before.width > now.width || before.height > now.height)
    XRRSetScreenSize(display, root, std::max(before.width, now.width), std::max(before.height, now.height),
                     before.mmWidth, before.mmHeight);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  if (!resources) return;
  for (const CrtcState& crtc : before.crtcs) {
    const bool unchanged = std::find(now.crtcs.begin(), now.crtcs.end(), crtc) != now.crtcs.end();
    if (unchanged) continue;
    std::vector<RROutput> outputs = crtc.outputs;
    XRRSetCrtcConfig(display, resources, crtc.crtc, CurrentTime, crtc.x, crtc.y, crtc.mode, crtc.rotation,
                     outputs.data(), static_cast<int>(outputs.size()));
  }
  XRRFreeScreenResources(resources);
  if (before.width != now.width || before.height != now.height)
    XRRSetScreenSize(display, root, before.width, before.height, before.mmWidth, before.mmHeight);
  XSync(display, False);
}

int ignoreXError(Display*, XErrorEvent*) { return 0; }
int endOnXConnectionLoss(Display*) { _exit(0); }

// The guard's whole life; it never returns. The stop signals a terminal sends to the program's
// process group are the program's to handle: the guard waits for the program to end.
[[noreturn]] void runModeGuard(int fd) {
  for (int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(stop, SIG_IGN);
  // A request the server refuses only leaves that CRTC as it is; a lost server ends the guard.
  XSetErrorHandler(ignoreXError);
  XSetIOErrorHandler(endOnXConnectionLoss);
  Display* display = XOpenDisplay(nullptr);
  int eventBase = 0, errorBase = 0;
  ScreenState before;
  const bool ready = display && XRRQueryExtension(display, &eventBase, &errorBase) && noteScreen(display, before);
  const char answer = ready ? 'r' : 'n';
  if (write(fd, &answer, 1) != 1 || !ready) _exit(0);
  char byte;
  ssize_t got;
  do got = read(fd, &byte, 1);  // nothing comes: this returns at the program's end
  while (got > 0 || (got < 0 && errno == EINTR));
  restoreScreen(display, before);
  XCloseDisplay(display);
  _exit(0);
}

__attribute__((constructor)) void becomeModeGuardIfAsked() {
  if (std::getenv(kGuardVariable)) runModeGuard(kGuardFd);
}

// Starts the guard once, before the first mode switch, and waits (up to two seconds) until it has
// noted the screen as it is. Without a guard the switch still happens.
void startModeGuard() {
  static bool started = false;
  if (started) return;
  started = true;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
  std::string variable = std::string(kGuardVariable) + "=1";
  std::vector<char*> environment;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kGuardVariable, std::strlen(kGuardVariable)) != 0) environment.push_back(*e);
  environment.push_back(variable.data());
  environment.push_back(nullptr);
  char name[] = "vireolux-mode-guard";
  char* const arguments[] = {name, nullptr};
  const pid_t child = fork();
  if (child == 0) {
    // The guard's end as fd 3, open across the exec (dup2 onto itself would keep close-on-exec).
    if (ends[1] == kGuardFd ? fcntl(kGuardFd, F_SETFD, 0) != 0 : dup2(ends[1], kGuardFd) != kGuardFd) _exit(127);
    execve("/proc/self/exe", arguments, environment.data());
    _exit(127);
  }
  close(ends[1]);
  pollfd answer{ends[0], POLLIN, 0};
  char byte = 0;
  if (child > 0 && poll(&answer, 1, 2000) == 1 && read(ends[0], &byte, 1) == 1 && byte == 'r') return;
  // No guard: the end is closed, and a guard that started and gave up is reaped.
  close(ends[0]);
  if (child > 0) waitpid(child, nullptr, byte == 'n' ? 0 : WNOHANG);
}

bool videoReady() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // SDL would turn SIGINT and SIGTERM into a quit event, which the message model has no use for;
  // the program handles those signals itself (stop_signal.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

WindowHandle handleOf(uint32_t sdlWindowId) {
  for (WindowHandle w = 1; w < sdl.windows.size(); ++w)
    if (sdl.windows[w] && SDL_GetWindowID(sdl.windows[w]) == sdlWindowId) return w;
  return 0;
}

bool depthMatches(uint32_t format, uint32_t bitsPerPel) {
  const int bits = SDL_BITSPERPIXEL(format);
  if (bitsPerPel == 32) return bits == 24 || bits == 32;  // 32-bit modes are 24 bits of colour
  if (bitsPerPel == 16) return bits == 15 || bits == 16;
  return bits == static_cast<int>(bitsPerPel);
}

void* glProc(const char* name) { return SDL_GL_GetProcAddress(name); }

// Asked once, with a throw-away hidden window and context: the answer decides how full screen is
// done before the program's own window exists.
bool haveFramebufferObjects() {
  if (sdl.framebufferObjects < 0) {
    bool have = false;
    if (!shouldFail(Op::FramebufferObjects)) {
      if (SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
        if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
          have = ScaledPresenter::supported(glProc);
          SDL_GL_MakeCurrent(nullptr, nullptr);
          SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(probe);
      }
    }
    sdl.framebufferObjects = have ? 1 : 0;
  }
  return sdl.framebufferObjects == 1;
}

// The display the pointer is on (the first one when it is on none).
int pointerDisplay() {
  SDL_Point pointer;
  SDL_GetGlobalMouseState(&pointer.x, &pointer.y);
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds)) return i;
  }
  return 0;
}

// The message an SDL event stands for. Events the callers have no use for become WM_NULL messages,
// which still count as the frame's one message and go to the default procedure.
Message toMessage(const SDL_Event& event) {
  Message m{0, WM_NULL, 0, 0};
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      m = keyMessage(event.key, handleOf(event.key.windowID));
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

class SdlBackend final : public Backend {
 public:
  bool start() override { return videoReady(); }

  int changeMode(const DisplayMode* mode, uint32_t flags) override {
    if (!mode) {  // leave full screen; a scaled picture never changed the mode
      sdl.fullscreen = Fullscreen::Off;
      for (SDL_Window* w : sdl.windows)
        if (w && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN)) SDL_SetWindowFullscreen(w, 0);
      return DISP_CHANGE_SUCCESSFUL;
    }
    if (!videoReady() || !(flags & CDS_FULLSCREEN)) return DISP_CHANGE_BADMODE;
    if (haveFramebufferObjects()) {
      // Any picture a mode switch could show fits: no larger than the desktop's mode, whose depth
      // does not matter because the picture has its own.
      const int display = pointerDisplay();
      SDL_DisplayMode desktop;
      if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) return DISP_CHANGE_BADMODE;
      if ((mode->bitsPerPel != 16 && mode->bitsPerPel != 32) || mode->pelsWidth == 0 || mode->pelsHeight == 0 ||
          mode->pelsWidth > static_cast<uint32_t>(desktop.w) || mode->pelsHeight > static_cast<uint32_t>(desktop.h))
        return DISP_CHANGE_BADMODE;
      sdl.fullscreen = Fullscreen::Scaled;
      sdl.scaledDisplay = display;
      return DISP_CHANGE_SUCCESSFUL;
    }
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode candidate;
      if (SDL_GetDisplayMode(0, i, &candidate) != 0) continue;
      if (static_cast<uint32_t>(candidate.w) == mode->pelsWidth &&
          static_cast<uint32_t>(candidate.h) == mode->pelsHeight &&
          depthMatches(candidate.format, mode->bitsPerPel)) {
        sdl.switchMode = candidate;
        sdl.fullscreen = Fullscreen::ModeSwitch;
        return DISP_CHANGE_SUCCESSFUL;
      }
    }
    return DISP_CHANGE_BADMODE;
  }

  bool createSurface(WindowHandle window, const char* title, uint32_t style, int x, int y, int width,
                     int height) override {
    // The GL attributes must be in place before the window exists (they pick its visual);
    // setPixelFormat may still lower the colour sizes.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    const bool captioned = (style & WS_CAPTION) == WS_CAPTION;
    const Fullscreen fullscreen = captioned ? Fullscreen::Off : sdl.fullscreen;
    if (!captioned) flags |= SDL_WINDOW_BORDERLESS;
    // A resizable window shows its picture scaled, which takes framebuffer objects and the one
    // presenter: without them, or while another window uses it, the window keeps its size.
    const bool resizable = captioned && (style & WS_THICKFRAME) && sdl.scaledWindow == 0 &&
                           haveFramebufferObjects();
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    // A popup-style window asked to go "where the system likes" lands in the top-left corner.
    int px = x == CW_USEDEFAULT ? 0 : x;
    int py = y == CW_USEDEFAULT ? 0 : y;
    int surfaceWidth = width, surfaceHeight = height;
    if (fullscreen == Fullscreen::ModeSwitch) flags |= SDL_WINDOW_FULLSCREEN;
    if (fullscreen == Fullscreen::Scaled) {
      // The whole display at its own resolution; the program's width x height is the picture's.
      SDL_Rect bounds;
      if (SDL_GetDisplayBounds(sdl.scaledDisplay, &bounds) != 0) return false;
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
      px = bounds.x;
      py = bounds.y;
      surfaceWidth = bounds.w;
      surfaceHeight = bounds.h;
    }
    if (fullscreen == Fullscreen::ModeSwitch) startModeGuard();
    SDL_Window* w = SDL_CreateWindow(title, px, py, surfaceWidth, surfaceHeight, flags);
    if (!w) return false;
    setX11Title(w, title);
    if (fullscreen == Fullscreen::ModeSwitch) SDL_SetWindowDisplayMode(w, &sdl.switchMode);
    if (sdl.windows.size() <= window) sdl.windows.resize(window + 1, nullptr);
    sdl.windows[window] = w;
    if (fullscreen == Fullscreen::Scaled || resizable) {
      sdl.scaledWindow = window;
      sdl.scaledResizable = resizable;
      sdl.scaledWidth = width;
      sdl.scaledHeight = height;
    }
    return true;
  }

  void showSurface(WindowHandle window) override { SDL_ShowWindow(sdl.windows[window]); }

  // On X11 SDL's own title setter is left out, not only overwritten: under a UTF-8 locale each of
  // its calls loses a few bytes inside libX11's text-property conversion, and the viewer sets a
  // title every frame.
  void setTitle(WindowHandle window, const char* title) override {
    if (!setX11Title(sdl.windows[window], title)) SDL_SetWindowTitle(sdl.windows[window], title);
  }

  void destroySurface(WindowHandle window) override {
    SDL_Window* w = sdl.windows[window];
    // The rest of a frame may still draw after the window is closed: with no context current those
    // calls do nothing instead of reaching a drawable that is gone.
    if (SDL_GL_GetCurrentWindow() == w) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_DestroyWindow(w);
    sdl.windows[window] = nullptr;
    if (window == sdl.scaledWindow) {
      sdl.scaledWindow = 0;
      sdl.scaledResizable = false;
    }
  }

  // A scaled window's drawable, for the program, is its picture.
  void surfaceSize(WindowHandle window, int* width, int* height) override {
    if (window == sdl.scaledWindow) {
      *width = sdl.scaledWidth;
      *height = sdl.scaledHeight;
      return;
    }
    SDL_GL_GetDrawableSize(sdl.windows[window], width, height);
  }

  void setCursorVisible(bool visible) override {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }

  int choosePixelFormat(WindowHandle, const PixelFormatDescriptor&) override { return 1; }

  bool setPixelFormat(WindowHandle window, const PixelFormatDescriptor& descriptor) override {
    if (window == sdl.scaledWindow) sdl.scaledColorBits = descriptor.colorBits;
    const int channel = descriptor.colorBits <= 16 ? 5 : 8;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, descriptor.depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (descriptor.flags & PFD_DOUBLEBUFFER) ? 1 : 0);
    return true;
  }

  // A scaled window's context starts with its picture bound; a driver that refuses the picture's
  // formats gives no context.
  void* createContext(WindowHandle window) override {
    SDL_GLContext context = SDL_GL_CreateContext(sdl.windows[window]);
    if (!context || window != sdl.scaledWindow) return context;
    sdl.presenter.forget();
    if (!sdl.presenter.start(glProc, sdl.scaledWidth, sdl.scaledHeight, sdl.scaledColorBits)) {
      SDL_GL_MakeCurrent(nullptr, nullptr);
      SDL_GL_DeleteContext(context);
      return nullptr;
    }
    sdl.scaledContext = context;
    return context;
  }

  bool makeCurrent(WindowHandle window, void* context) override {
    return SDL_GL_MakeCurrent(window ? sdl.windows[window] : nullptr, context) == 0;
  }

  void deleteContext(void* context) override {
    if (context && context == sdl.scaledContext) {  // the picture goes with its context
      sdl.presenter.forget();
      sdl.scaledContext = nullptr;
    }
    SDL_GL_DeleteContext(context);
  }

  bool swap(WindowHandle window) override {
    SDL_Window* w = sdl.windows[window];
    const bool scaled = window == sdl.scaledWindow && sdl.presenter.active() &&
                        SDL_GL_GetCurrentContext() == sdl.scaledContext;
    if (scaled) {
      int windowWidth = 0, windowHeight = 0;
      SDL_GL_GetDrawableSize(w, &windowWidth, &windowHeight);
      sdl.presenter.present(windowWidth, windowHeight);
    }
    SDL_GL_SwapWindow(w);
    if (scaled) sdl.presenter.resume();
    return true;
  }

  bool nextEvent(Message* message, bool remove) override {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, remove ? SDL_GETEVENT : SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1)
      return false;
    *message = toMessage(event);
    if (remove && event.type == SDL_WINDOWEVENT && message->window == sdl.scaledWindow && sdl.scaledResizable &&
        (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED))
      showPictureAgain();
    return true;
  }

  bool waitForEvent() override {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_WaitEventTimeout(nullptr, 10);
    return true;
  }

  uint32_t ticks() override { return SDL_GetTicks(); }
  void quit() override { SDL_Quit(); }

 private:
  // A resizable window resized or uncovered: the last picture swapped, scaled to the window's new
  // size at once, whether or not the program is drawing frames. Messages are taken between frames,
  // so the picture holds a finished frame. Only with the picture's context current.
  void showPictureAgain() {
    if (!sdl.presenter.active() || SDL_GL_GetCurrentContext() != sdl.scaledContext) return;
    SDL_Window* w = sdl.windows[sdl.scaledWindow];
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(w, &windowWidth, &windowHeight);
    if (windowWidth <= 0 || windowHeight <= 0) return;
    sdl.presenter.present(windowWidth, windowHeight);
    SDL_GL_SwapWindow(w);
    sdl.presenter.resume();
  }
};

}  // namespace

Backend& backend() {
  static SdlBackend system;
  return system;
}

}  // namespace os
