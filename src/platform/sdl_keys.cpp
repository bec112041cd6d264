#include "sdl_keys.h"

namespace os {
namespace {

// The classic scan codes of the keys whose two sides the key state tells apart.
constexpr intptr_t kShiftScan = 0x2A, kRightShiftScan = 0x36, kControlScan = 0x1D;
constexpr intptr_t kExtended = intptr_t{1} << 24;
constexpr intptr_t kWasDown = intptr_t{1} << 30;
constexpr intptr_t kReleased = intptr_t{1} << 31;

}  // namespace

uintptr_t virtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uintptr_t>(key - SDLK_a + 'A');
  if ((key >= SDLK_0 && key <= SDLK_9) || key == SDLK_SPACE || key == SDLK_RETURN) return key;
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uintptr_t>(0x70 + key - SDLK_F1);
  switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    default: break;
  }
  // Other printable keys keep their character code; keys SDL names by scan code (bit 30 set)
  // have no virtual key here, rather than a letter's by their low byte.
  return key > 0 && key < 0x80 ? static_cast<uintptr_t>(key) : 0;
}

Message keyMessage(const SDL_KeyboardEvent& event, WindowHandle window) {
  Message m{window, event.type == SDL_KEYUP ? WM_KEYUP : WM_KEYDOWN, virtualKey(event.keysym.sym), 0};
  switch (event.keysym.sym) {
    case SDLK_LSHIFT: m.lParam = kShiftScan << 16; break;
    case SDLK_RSHIFT: m.lParam = kRightShiftScan << 16; break;
    case SDLK_LCTRL: m.lParam = kControlScan << 16; break;
    case SDLK_RCTRL: m.lParam = (kControlScan << 16) | kExtended; break;
    default: break;
  }
  if (event.type == SDL_KEYUP) m.lParam |= kWasDown | kReleased;
  else if (event.repeat) m.lParam |= kWasDown;
  return m;
}

}  // namespace os
