// Keys: SDL key events as key messages (sdl_keys.cpp), and the key state the message model keeps
// from the messages the program takes (os_core.cpp, through the recording fake).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os.h"
#include "os_fake.h"
#include "sdl_keys.h"

namespace {

SDL_KeyboardEvent sdlKey(bool down, SDL_Keycode sym, bool repeat = false) {
  SDL_KeyboardEvent e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.repeat = repeat ? 1 : 0;
  e.keysym.sym = sym;
  return e;
}

constexpr intptr_t kRepeat = intptr_t{1} << 30;
constexpr intptr_t kUp = (intptr_t{1} << 31) | kRepeat;

TEST(SdlKeys, EveryKeyOfTheViewerHasItsVirtualKeyAndNoOtherKeyPosesAsALetter) {
  struct Case {
    SDL_Keycode sym;
    uintptr_t key;
  };
  const Case cases[] = {
      {SDLK_ESCAPE, os::VK_ESCAPE}, {SDLK_SPACE, os::VK_SPACE},  {SDLK_PAGEUP, os::VK_PRIOR},
      {SDLK_PAGEDOWN, os::VK_NEXT}, {SDLK_HOME, os::VK_HOME},    {SDLK_END, os::VK_END},
      {SDLK_LEFT, os::VK_LEFT},     {SDLK_RIGHT, os::VK_RIGHT},  {SDLK_UP, os::VK_UP},
      {SDLK_DOWN, os::VK_DOWN},     {SDLK_LSHIFT, os::VK_SHIFT}, {SDLK_RSHIFT, os::VK_SHIFT},
      {SDLK_LCTRL, os::VK_CONTROL}, {SDLK_RCTRL, os::VK_CONTROL}, {SDLK_q, 'Q'},
      {SDLK_r, 'R'},                {SDLK_l, 'L'},               {SDLK_m, 'M'},
      {SDLK_7, '7'},                {SDLK_RETURN, SDLK_RETURN},  {SDLK_F1, 0x70},
      // Keys named by scan code have no virtual key: the low byte of Down is 'Q' (quit), of
      // Insert 'I', of the keypad's Enter 'X'.
      {SDLK_INSERT, 0},             {SDLK_KP_ENTER, 0},          {SDLK_CAPSLOCK, 0},
      {SDLK_LALT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sym));
    EXPECT_EQ(os::virtualKey(c.sym), c.key);
  }
}

// A run of SDL events through the fake's queue: the message each becomes, and the states of
// Shift, Control and Left once it is taken. Right goes down at step 6 and its key-up never comes.
TEST(SdlKeys, MessagesAndKeyStatesFollowBothSidesOfShiftAndControl) {
  struct Step {
    bool down;
    SDL_Keycode sym;
    bool repeat;
    uint32_t message;
    uintptr_t key;
    intptr_t lParam;
    bool shift, control, left;
  };
  const Step steps[] = {
      {true, SDLK_LEFT, false, os::WM_KEYDOWN, os::VK_LEFT, 0, false, false, true},
      {true, SDLK_LEFT, true, os::WM_KEYDOWN, os::VK_LEFT, kRepeat, false, false, true},  // held
      {false, SDLK_LEFT, false, os::WM_KEYUP, os::VK_LEFT, kUp, false, false, false},
      {true, SDLK_LSHIFT, false, os::WM_KEYDOWN, os::VK_SHIFT, 0x2A << 16, true, false, false},
      {true, SDLK_RSHIFT, false, os::WM_KEYDOWN, os::VK_SHIFT, 0x36 << 16, true, false, false},
      {false, SDLK_LSHIFT, false, os::WM_KEYUP, os::VK_SHIFT, (0x2A << 16) | kUp, true, false, false},
      {true, SDLK_RIGHT, false, os::WM_KEYDOWN, os::VK_RIGHT, 0, true, false, false},  // Shift+Right
      {false, SDLK_RSHIFT, false, os::WM_KEYUP, os::VK_SHIFT, (0x36 << 16) | kUp, false, false, false},
      {true, SDLK_RCTRL, false, os::WM_KEYDOWN, os::VK_CONTROL, (0x1D << 16) | (1 << 24), false, true, false},
      {true, SDLK_LCTRL, false, os::WM_KEYDOWN, os::VK_CONTROL, 0x1D << 16, false, true, false},
      {false, SDLK_RCTRL, false, os::WM_KEYUP, os::VK_CONTROL, (0x1D << 16) | (1 << 24) | kUp, false, true,
       false},
      {false, SDLK_LCTRL, false, os::WM_KEYUP, os::VK_CONTROL, (0x1D << 16) | kUp, false, false, false},
  };
  fakeos::reset();
  for (const Step& s : steps) fakeos::queueMessage(os::keyMessage(sdlKey(s.down, s.sym, s.repeat), 1));
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(i++) + ": " + SDL_GetKeyName(s.sym));
    os::Message m{};
    ASSERT_TRUE(os::peekMessage(&m, true));
    EXPECT_EQ(m.window, 1u);
    EXPECT_EQ(m.message, s.message);
    EXPECT_EQ(m.wParam, s.key);
    EXPECT_EQ(m.lParam, s.lParam);
    EXPECT_EQ(os::getKeyState(os::VK_SHIFT) < 0, s.shift);
    EXPECT_EQ(os::getKeyState(os::VK_CONTROL) < 0, s.control);
    EXPECT_EQ(os::getKeyState(os::VK_LEFT) < 0, s.left);
    EXPECT_EQ(os::getKeyState(os::VK_RIGHT) < 0, i > 6);
  }
}

TEST(KeyState, OnlyTakingAMessageChangesItAndAResetForgetsIt) {
  fakeos::reset();
  fakeos::queueMessage({1, os::WM_KEYDOWN, os::VK_SPACE, 0});
  os::Message m{};
  ASSERT_TRUE(os::peekMessage(&m, false));
  EXPECT_EQ(os::getKeyState(os::VK_SPACE), 0);  // only looked at
  ASSERT_TRUE(os::getMessage(&m));
  EXPECT_LT(os::getKeyState(os::VK_SPACE), 0);
  for (int key : {0, -1, 0x100, 0x7FFFFFFF}) EXPECT_EQ(os::getKeyState(key), 0) << key;
  EXPECT_TRUE(fakeos::called("getKeyState 0x20"));
  fakeos::reset();
  EXPECT_EQ(os::getKeyState(os::VK_SPACE), 0);
}

}  // namespace
