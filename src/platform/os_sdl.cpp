// The system under the message model (os_core.h) on SDL2.
//
// Windows are SDL windows with a GL context; SDL events become messages. The display mode chosen
// by changeDisplaySettings is applied when the full-screen window is created, and SDL gives the
// desktop mode back when that window leaves full screen or is destroyed. SDL keeps the screen
// saver off while its video subsystem runs.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <vector>

#include "os_core.h"

namespace os {
namespace {

// Everything the SDL system holds for the program.
struct SdlState {
  std::vector<SDL_Window*> windows = std::vector<SDL_Window*>(1);  // by window number; nullptr: none
  bool haveFullscreenMode = false;
  SDL_DisplayMode fullscreenMode{};
};

SdlState sdl;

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

class SdlBackend final : public Backend {
 public:
  bool start() override { return videoReady(); }

  int changeMode(const DisplayMode* mode, uint32_t flags) override {
    if (!mode) {
      sdl.haveFullscreenMode = false;
      for (SDL_Window* w : sdl.windows)
        if (w && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN)) SDL_SetWindowFullscreen(w, 0);
      return DISP_CHANGE_SUCCESSFUL;
    }
    if (!videoReady() || !(flags & CDS_FULLSCREEN)) return DISP_CHANGE_BADMODE;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode candidate;
      if (SDL_GetDisplayMode(0, i, &candidate) != 0) continue;
      if (static_cast<uint32_t>(candidate.w) == mode->pelsWidth &&
          static_cast<uint32_t>(candidate.h) == mode->pelsHeight &&
          depthMatches(candidate.format, mode->bitsPerPel)) {
        sdl.fullscreenMode = candidate;
        sdl.haveFullscreenMode = true;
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
    if (!captioned) {
      flags |= SDL_WINDOW_BORDERLESS;
      if (sdl.haveFullscreenMode) flags |= SDL_WINDOW_FULLSCREEN;
    }
    // A popup-style window asked to go "where the system likes" lands in the top-left corner.
    const int px = x == CW_USEDEFAULT ? 0 : x;
    const int py = y == CW_USEDEFAULT ? 0 : y;
    SDL_Window* w = SDL_CreateWindow(title, px, py, width, height, flags);
    if (!w) return false;
    setX11Title(w, title);
    if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowDisplayMode(w, &sdl.fullscreenMode);
    if (sdl.windows.size() <= window) sdl.windows.resize(window + 1, nullptr);
    sdl.windows[window] = w;
    return true;
  }

  void showSurface(WindowHandle window) override { SDL_ShowWindow(sdl.windows[window]); }

  void destroySurface(WindowHandle window) override {
    SDL_Window* w = sdl.windows[window];
    // The rest of a frame may still draw after the window is closed: with no context current those
    // calls do nothing instead of reaching a drawable that is gone.
    if (SDL_GL_GetCurrentWindow() == w) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_DestroyWindow(w);
    sdl.windows[window] = nullptr;
  }

  void surfaceSize(WindowHandle window, int* width, int* height) override {
    SDL_GL_GetDrawableSize(sdl.windows[window], width, height);
  }

  void setCursorVisible(bool visible) override {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }

  int choosePixelFormat(WindowHandle, const PixelFormatDescriptor&) override { return 1; }

  bool setPixelFormat(WindowHandle, const PixelFormatDescriptor& descriptor) override {
    const int channel = descriptor.colorBits <= 16 ? 5 : 8;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, descriptor.depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (descriptor.flags & PFD_DOUBLEBUFFER) ? 1 : 0);
    return true;
  }

  void* createContext(WindowHandle window) override { return SDL_GL_CreateContext(sdl.windows[window]); }

  bool makeCurrent(WindowHandle window, void* context) override {
    return SDL_GL_MakeCurrent(window ? sdl.windows[window] : nullptr, context) == 0;
  }

  void deleteContext(void* context) override { SDL_GL_DeleteContext(context); }

  bool swap(WindowHandle window) override {
    SDL_GL_SwapWindow(sdl.windows[window]);
    return true;
  }

  bool nextEvent(Message* message, bool remove) override {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, remove ? SDL_GETEVENT : SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1)
      return false;
    *message = toMessage(event);
    return true;
  }

  bool waitForEvent() override {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_WaitEventTimeout(nullptr, 10);
    return true;
  }

  uint32_t ticks() override { return SDL_GetTicks(); }
  void quit() override { SDL_Quit(); }
};

}  // namespace

Backend& backend() {
  static SdlBackend system;
  return system;
}

}  // namespace os
