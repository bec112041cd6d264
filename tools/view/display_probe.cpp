/*
 * Keeps a bare Xlib connection behind an opaque struct, so that users of the header never see
 * Xlib's names.
 */
#include "display_probe.h"

#include <X11/Xlib.h>

#include <cstdlib>

struct DisplayProbe {
  Display* display;
};

DisplayProbe* openDisplayProbe(std::string& why) {
  const char* name = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset, and gets the clearer message.
  if (!name || !*name) {
    why = "no display: DISPLAY is not set";
    return nullptr;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    why = std::string("cannot open the display '") + name + "'";
    return nullptr;
  }
  return new DisplayProbe{display};
}

void closeDisplayProbe(DisplayProbe* probe) {
  if (!probe) return;
  XCloseDisplay(probe->display);
  delete probe;
}
