// Hooks for whole-program tests, installed by the program's entry only when a test asks for them:
// VIREOLUX_TEST_CLOCK lists the tick counts to hand out in turn (the first is the start tick); on
// the frame that takes the last one, VIREOLUX_TEST_GRAB names a binary PPM that receives the
// finished picture, and the show then ends as if Escape had been pressed. With
// VIREOLUX_TEST_HOLD_SHOWN set, the process first stops itself (SIGSTOP) once that frame is on the
// screen, so that a test can look at the screen; it ends as above when continued.
#pragma once

// Reads the two variables and, when VIREOLUX_TEST_CLOCK lists at least one tick, replaces the
// tick counter and sets the frame hook (os::setTickSource, os::setFrameHook).
void installTestHooks();
