// The system under the message model (os_core.h) without any display: Mesa's EGL on its surfaceless
// platform, drawing into an off-screen pbuffer of the window's size. Used by the offline renderer,
// which works on machines with no X server at all. There is one window and one context, the system
// sends no messages, and the tick counter is whatever the renderer sets (a virtual clock).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include "os_core.h"

namespace os {
namespace {

class HeadlessBackend final : public Backend {
 public:
  bool start() override {
    if (display != EGL_NO_DISPLAY) return true;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return false;
    EGLDisplay opened = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (opened == EGL_NO_DISPLAY || !eglInitialize(opened, nullptr, nullptr)) return false;
    display = opened;
    return true;
  }

  // There is no screen to switch; full screen is simply the pbuffer's size.
  int changeMode(const DisplayMode*, uint32_t) override { return DISP_CHANGE_SUCCESSFUL; }

  bool createSurface(WindowHandle, const char*, uint32_t, int, int, int width, int height) override {
    if (windowAlive) return false;
    this->width = width;
    this->height = height;
    windowAlive = true;
    return true;
  }

  void destroySurface(WindowHandle) override {
    windowAlive = false;
    if (surface != EGL_NO_SURFACE) {
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroySurface(display, surface);
      surface = EGL_NO_SURFACE;
    }
  }

  void surfaceSize(WindowHandle, int* w, int* h) override {
    *w = width;
    *h = height;
  }

  int choosePixelFormat(WindowHandle, const PixelFormatDescriptor& descriptor) override {
    const EGLint channel = descriptor.colorBits <= 16 ? 5 : 8;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, channel, EGL_GREEN_SIZE, channel, EGL_BLUE_SIZE, channel,
                                 EGL_DEPTH_SIZE, descriptor.depthBits, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) return 0;
    return 1;
  }

  bool setPixelFormat(WindowHandle, const PixelFormatDescriptor&) override {
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, attributes);
    return surface != EGL_NO_SURFACE;
  }

  void* createContext(WindowHandle) override {
    if (surface == EGL_NO_SURFACE || context != EGL_NO_CONTEXT) return nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) return nullptr;
    // A compatibility context: the show draws in immediate mode.
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    return context == EGL_NO_CONTEXT ? nullptr : context;
  }

  bool makeCurrent(WindowHandle window, void* current) override {
    if (!current) return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (window == 0) return false;
    return eglMakeCurrent(display, surface, surface, current);
  }

  void deleteContext(void* gone) override {
    eglDestroyContext(display, gone);
    if (gone == context) context = EGL_NO_CONTEXT;
  }

  bool swap(WindowHandle) override {
    if (surface == EGL_NO_SURFACE) return false;
    // A pbuffer swap never waits for the rasteriser: without this wait every frame drawn without a
    // read-back (the warm-up before --frame) stays queued with its vertices and state, and memory
    // grows by megabytes a frame. Waiting changes no pixel.
    glFinish();
    return eglSwapBuffers(display, surface);
  }

  bool nextEvent(Message*, bool) override { return false; }
  uint32_t ticks() override { return 0; }
  // The off-screen display lives as long as the process.

 private:
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
  bool windowAlive = false;
  int width = 0, height = 0;
};

}  // namespace

Backend& backend() {
  static HeadlessBackend system;
  return system;
}

}  // namespace os
