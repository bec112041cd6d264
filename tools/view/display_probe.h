// A connection to the X display the viewer's window will be on, opened before anything else.
// Without a display SDL falls back to video drivers that draw nowhere, and the viewer would play on
// unseen for good; this is how it finds out first.
#pragma once

#include <string>

struct DisplayProbe;

// The connection, or nullptr with the reason in `why`. The caller keeps it open until the window's
// own connection is: an X server that loses its last client resets, and a connection made during
// the reset fails.
DisplayProbe* openDisplayProbe(std::string& why);
void closeDisplayProbe(DisplayProbe* probe);  // harmless with nullptr
