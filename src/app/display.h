// The demo's one window, its optional full-screen display mode and its OpenGL context.
#pragma once

#include <cstdint>

#include "os.h"

struct DisplayState {
  int32_t width = 0;       // size passed to openDisplay: the display mode, or the client area
  int32_t height = 0;
  int32_t colorBits = 0;   // 16 or 32
  bool fullscreen = false; // set first thing in openDisplay, before anything can fail
  os::WindowHandle window = 0;
  os::DeviceContext deviceContext = 0;
  os::GLContext renderContext = 0;
};

extern DisplayState displayState;

// Registers the "kestrelGL" class, asks for full screen at width x height x colorBits (the SDL
// system keeps the desktop's mode and shows the picture scaled to fit), creates and shows the
// window, sets up the pixel format and makes an OpenGL context current. Returns true; every failure
// is a FatalError with module "kglWinAPI" and does not return.
bool openDisplay(const char* title, int32_t width, int32_t height, int32_t colorBits, bool fullscreen);

// For the viewer: with true, a windowed openDisplay makes a window the user may resize
// (WS_THICKFRAME), which shows the width x height picture scaled with its shape kept. The
// presentation never calls it; its window stays as it is.
void setResizableWindow(bool resizable);

// Steps 4 to 6 of a fatal stop (fatal.h calls it before the process ends): no context current,
// context deleted, device context released, window destroyed, and after a full-screen open full
// screen left (the desktop's mode back, where it was switched) and the cursor back. Each call is harmless on an empty handle.
void tearDownDisplay();

// Normal teardown: no context current, context deleted, device context released, window destroyed.
// Leaves the display mode and the cursor alone.
void closeDisplay();

os::LResult windowProc(os::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
