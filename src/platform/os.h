// The operating-system contract of the window and display code.
//
// openDisplay, closeDisplay, windowProc and FatalError were designed against a message-based
// windowing API. This header lists exactly the operations they call, with the results they rely on.
// os_core.cpp implements the message model once; under it sits one of three systems (os_core.h):
// os_sdl.cpp (SDL2 + the GL context it creates) for the real program, os_headless.cpp (EGL without
// a display) for the offline renderer, and os_fake.cpp for tests, which records every call and lets
// a test script the message queue and the clock. Every operation that can fail can be made to fail
// on purpose (see faults.h).
//
// Handles are small integers; 0 is "no object". Results follow the message-based API's
// conventions so that the callers keep their original failure paths.
#pragma once

#include <cstdint>

namespace os {

using WindowHandle = uint32_t;
using DeviceContext = uint32_t;
using GLContext = uint32_t;
using LResult = intptr_t;
using WindowProc = LResult (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Messages and values the callers use.
enum : uint32_t {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_CLOSE = 0x0010,
  WM_PAINT = 0x000F,
  WM_QUIT = 0x0012,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSCOMMAND = 0x0112,
  WM_MOUSEMOVE = 0x0200,
};
enum : uintptr_t { SC_CLOSE = 0xF060, SC_SCREENSAVE = 0xF140, SC_MONITORPOWER = 0xF170 };
// Virtual keys: letters are 'A'..'Z' and digits '0'..'9' as themselves.
enum : uintptr_t {
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,  // Page Up
  VK_NEXT = 0x22,   // Page Down
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
};

enum : uint32_t {
  CS_VREDRAW = 0x0001,
  CS_HREDRAW = 0x0002,
  WS_EX_APPWINDOW = 0x00040000,
  WS_POPUP = 0x80000000,
  WS_VISIBLE = 0x10000000,
  WS_CLIPSIBLINGS = 0x04000000,
  WS_CLIPCHILDREN = 0x02000000,
  WS_CAPTION = 0x00C00000,
  WS_SYSMENU = 0x00080000,
  WS_THICKFRAME = 0x00040000,  // with WS_CAPTION: a window the user may resize
  CDS_FULLSCREEN = 0x00000004,
  DM_BITSPERPEL = 0x00040000,
  DM_PELSWIDTH = 0x00080000,
  DM_PELSHEIGHT = 0x00100000,
  PFD_DOUBLEBUFFER = 0x00000001,
  PFD_DRAW_TO_WINDOW = 0x00000004,
  PFD_SUPPORT_OPENGL = 0x00000020,
};
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
constexpr int DISP_CHANGE_SUCCESSFUL = 0;
constexpr int DISP_CHANGE_BADMODE = -2;
constexpr uint8_t PFD_TYPE_RGBA = 0;
constexpr uint8_t PFD_MAIN_PLANE = 0;

struct WindowClass {
  uint32_t style;
  WindowProc windowProc;
  const char* className;
  // Icon, cursor and background are always the standard application icon, the arrow cursor and
  // the stock white brush; there is nothing to choose.
};

// The display-mode record: the callers zero it, set `size` to 148 and name the fields they fill.
struct DisplayMode {
  uint16_t size;
  uint32_t fields;
  uint32_t bitsPerPel;
  uint32_t pelsWidth;
  uint32_t pelsHeight;
};

// The pixel-format descriptor, in the 40-byte layout the callers fill field by field.
struct PixelFormatDescriptor {
  uint16_t size;
  uint16_t version;
  uint32_t flags;
  uint8_t pixelType;
  uint8_t colorBits;
  uint8_t redBits, redShift, greenBits, greenShift, blueBits, blueShift;
  uint8_t alphaBits, alphaShift;
  uint8_t accumBits, accumRedBits, accumGreenBits, accumBlueBits, accumAlphaBits;
  uint8_t depthBits;
  uint8_t stencilBits;
  uint8_t auxBuffers;
  uint8_t layerType;
  uint8_t reserved;
  uint32_t layerMask;
  uint32_t visibleMask;
  uint32_t damageMask;
};
static_assert(sizeof(PixelFormatDescriptor) == 40, "the descriptor is 40 bytes");

struct Message {
  WindowHandle window;  // 0 for thread messages (the quit message)
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// Registers the window class. false: failure (nothing registered).
bool registerClass(const WindowClass& windowClass);

// Makes the next borderless window a full-screen one showing a picture of `mode`'s size and colour
// depth (flags CDS_FULLSCREEN: only for the lifetime of that window). A system may do this without
// touching the display's mode (SDL: the picture is drawn off-screen and shown scaled, see
// os_sdl.cpp); it then accepts any size no larger than the desktop's. With mode == nullptr and flags
// 0, leaves full screen and gives the display the mode stored in the system's settings. Returns
// DISP_CHANGE_SUCCESSFUL, or DISP_CHANGE_BADMODE when the display cannot show that picture (no mode
// of exactly that width, height and colour depth, or a desktop smaller than it).
int changeDisplaySettings(const DisplayMode* mode, uint32_t flags);

// Creates a window of a registered class. The class's window procedure receives WM_CREATE inside
// this call. A style with WS_CAPTION is a captioned, non-resizable window whose client area is
// width x height; a plain WS_POPUP window is borderless and, after a successful full-screen request,
// covers the display, its drawable (everything the program draws and reads back) being width x
// height. WS_CAPTION with WS_THICKFRAME is a captioned window the user may resize: its drawable
// stays width x height and is shown scaled into the window with its shape kept and black bars
// (where the GL driver has no framebuffer objects, the window simply keeps its size). Returns 0 on
// failure.
WindowHandle createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                          int x, int y, int width, int height);

// Sets a window's title. false: no such window.
bool setWindowText(WindowHandle window, const char* text);

// Increments (show) or decrements (hide) the cursor display counter; the cursor shows while the
// counter is >= 0. Returns the new counter.
int showCursor(bool show);

int startupShowState();  // how the process was asked to show its first window
void showWindow(WindowHandle window, int showState);
void updateWindow(WindowHandle window);  // one WM_PAINT to the window procedure

DeviceContext getDC(WindowHandle window);
int releaseDC(WindowHandle window, DeviceContext dc);  // 1 released, 0 not

// Returns the index (>= 1) of the closest pixel format, or 0 when there is none.
int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor* descriptor);
bool setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor* descriptor);

GLContext createContext(DeviceContext dc);          // 0 on failure
bool makeCurrent(DeviceContext dc, GLContext context);  // context 0: none current
bool deleteContext(GLContext context);

LResult defWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void postQuitMessage(int exitCode);
LResult sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool destroyWindow(WindowHandle window);  // WM_DESTROY reaches the window procedure inside the call

bool swapBuffers(DeviceContext dc);

// The message queue. peekMessage without removal only looks; getMessage takes the first waiting
// message (blocking when there is none) and returns false for WM_QUIT; translateMessage turns key
// presses into character messages; dispatchMessage calls the window procedure.
bool peekMessage(Message* message, bool remove);
bool getMessage(Message* message);
bool translateMessage(const Message* message);
LResult dispatchMessage(const Message* message);

// The state of a key as of the last message taken from the queue: negative while it is down, 0
// while it is up. VK_SHIFT and VK_CONTROL cover both the left and the right key.
// WM_KEYDOWN and WM_KEYUP carry the virtual key in wParam (0: a key without one). In lParam, the
// Shift and Control keys have their scan code in bits 16-23 (0x2A left Shift, 0x36 right Shift,
// 0x1D Control) and bit 24 marks the right Control key; bit 30 is set on a key that was already
// down (a held key repeats its WM_KEYDOWN) and bit 31 on a key-up.
int16_t getKeyState(int virtualKey);

// Milliseconds since some fixed point, wrapping at 2^32.
uint32_t tickCount();
// Replaces the tick counter (nullptr: the system's again).
void setTickSource(uint32_t (*source)());

// Called inside every swapBuffers, with the frame complete in the back buffer and not yet shown
// (nullptr: nothing). `window` is swapBuffers' argument; width and height are its drawable's size,
// 0 when it names no live window. The offline renderer and the whole-program tests read frames here.
using FrameHook = void (*)(WindowHandle window, int width, int height);
void setFrameHook(FrameHook hook);

// Ends the platform layer at the end of a run, once the display is closed: whatever the system
// still holds for the program (connections, threads, libraries it started) is let go. No other
// operation may follow.
void quit();

}  // namespace os
