// The part of os.h every system shares, and the little a system has to supply below it.
//
// os_core.cpp implements the message model once: the class table, windows numbered from 1 and
// never reused (a window's device context has its number), the context table, the posted-message
// queue, the cursor counter, the default window procedure and send/dispatch/peek/get, the fault
// switches (faults.h) and the hooks. Window procedures run synchronously inside createWindow
// (WM_CREATE), destroyWindow (WM_DESTROY), sendMessage and dispatchMessage.
//
// A Backend supplies only what differs between systems: surfaces and contexts, the swap, the
// system's own events, waiting, ticks, display modes and the end. Each system library (os_sdl,
// os_headless, os_fake) defines os::backend() and links the core in with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os.h"

namespace os {

class Backend {
 public:
  // Whether every os:: call is described to trace() (the recording fake). Off: no cost per call.
  bool traces = false;
  virtual void trace(const char* line) { (void)line; }

  // The system is ready to make windows (started on first use). false: registerClass fails.
  virtual bool start() { return true; }
  // A full-screen request (mode given) or the way back (mode nullptr, flags 0).
  virtual int changeMode(const DisplayMode* mode, uint32_t flags) = 0;
  // The drawable of a new window; false: createWindow fails and the number is not used.
  virtual bool createSurface(WindowHandle window, const char* title, uint32_t style, int x, int y, int width,
                             int height) = 0;
  virtual void showSurface(WindowHandle window) { (void)window; }
  virtual void setTitle(WindowHandle window, const char* title) {
    (void)window;
    (void)title;
  }
  virtual void destroySurface(WindowHandle window) = 0;
  // The drawable's size in pixels: what the program draws into (a scaled window's picture).
  virtual void surfaceSize(WindowHandle window, int* width, int* height) = 0;
  virtual void setCursorVisible(bool visible) { (void)visible; }

  // Pixel format 1 is the only one; 0 is "none fits".
  virtual int choosePixelFormat(WindowHandle window, const PixelFormatDescriptor& descriptor) = 0;
  virtual bool setPixelFormat(WindowHandle window, const PixelFormatDescriptor& descriptor) = 0;
  // A system context, or nullptr on failure.
  virtual void* createContext(WindowHandle window) = 0;
  // window 0 / context nullptr: none current.
  virtual bool makeCurrent(WindowHandle window, void* context) = 0;
  virtual void deleteContext(void* context) = 0;
  virtual bool swap(WindowHandle window) = 0;

  // The system's next event as a message (window 0 where it names none); remove false only looks.
  virtual bool nextEvent(Message* message, bool remove) = 0;
  // Waits a little for an event. false: none can ever come (getMessage then returns WM_QUIT).
  virtual bool waitForEvent() { return false; }
  virtual uint32_t ticks() = 0;
  virtual void quit() {}

 protected:
  ~Backend() = default;
};

// The system this program was linked with.
Backend& backend();

// Tests of the model: everything back to the state at program start (tables, queue, cursor,
// hooks). Faults are left alone.
void resetModel();
// The cursor counter (showCursor's last result) and the messages the program has posted itself.
int cursorCounter();
size_t postedMessages();

}  // namespace os
