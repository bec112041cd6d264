// SDL keyboard events as the message model's key messages (os.h): which virtual key, and the
// lParam bits that tell a repeat, a release and the left and right Shift and Control keys apart.
// Kept apart from os_sdl.cpp so that the translation can be tested without a display.
#pragma once

#include <SDL_events.h>

#include "os.h"

namespace os {

// The virtual key of an SDL key code, 0 for a key the program has no name for.
uintptr_t virtualKey(SDL_Keycode key);

// WM_KEYDOWN or WM_KEYUP for `window` from an SDL key event.
Message keyMessage(const SDL_KeyboardEvent& event, WindowHandle window);

}  // namespace os
