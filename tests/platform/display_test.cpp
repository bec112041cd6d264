/*
 * Runs the display code against the recording fake system and compares the calls it makes while
 * opening, failing, handling window messages and closing. A failed open ends in an exit that
 * exitStatusOf turns into a status, after which the fake's state and the report in error.txt can
 * still be examined. The call log, displayState and demoRunning are global, so SetUp clears them
 * before each test and the table loops call it again for each row.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display.h"
#include "faults.h"
#include "os_fake.h"
#include "timeline.h"
#include "../support/temp_dir.h"
#include "../support/test_exit.h"

namespace {

// Strips the fixed heading and module line and returns the message with its closing CR LF. A
// missing file reads as empty text, so it comes back as "unexpected report: " and fails the
// comparison visibly, as does a report from another module.
std::string reportMessage() {
  // Binary mode keeps the CR LF pairs on systems whose text mode would turn them into single line
  // feeds.
  std::ifstream in("error.txt", std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string head =
      "Sorry, but the following module had something to say:\r\n\r\nkglWinAPI\r\n";
  if (text.compare(0, head.size(), head) != 0) return "unexpected report: " + text;
  return text.substr(head.size());
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeos::reset();
    displayState = DisplayState{};
    demoRunning = false;
  }
  // A member, so that it lasts for the whole test: error.txt is opened by a relative name.
  TempWorkingDir dir;
};

TEST_F(DisplayTest, OpensFullScreenAndWindowedInTheDocumentedOrder) {
  struct Case {
    bool fullscreen;
    std::vector<std::string> calls;
  };
  // Both rows share this text because the requested pixel format does not depend on the screen
  // mode.
  const std::string pixelFormat =
      "choosePixelFormat dc=1 size=40 version=1 flags=0x25 type=0 colour=32 depth=16 alpha=0 "
      "accum=0 stencil=0 aux=0 layer=0";
  // Full screen changes the mode before it creates the window and hides the cursor after that
  // call. The windowed row has neither step, and from showWindow on the two sequences are the
  // same.
  const Case cases[] = {
      {true,
       {"registerClass kestrelGL style=3",
        "changeDisplaySettings size=148 fields=0x1c0000 800x600x32 flags=4",
        "createWindow ex=0x40000 class=kestrelGL title=Vireolux style=0x96000000 at=0,0 size=800x600",
        "showCursor 0", "showWindow 1 10", "updateWindow 1", "getDC 1", pixelFormat,
        "setPixelFormat dc=1 format=1", "createContext dc=1", "makeCurrent dc=1 context=1"}},
      {false,
       {"registerClass kestrelGL style=3",
        "createWindow ex=0x0 class=kestrelGL title=Vireolux style=0x96c80000 at=-2147483648,-2147483648 "
        "size=800x600",
        "showWindow 1 10", "updateWindow 1", "getDC 1", pixelFormat, "setPixelFormat dc=1 format=1",
        "createContext dc=1", "makeCurrent dc=1 context=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fullscreen ? "full screen" : "windowed");
    SetUp();
    EXPECT_TRUE(openDisplay("Vireolux", 800, 600, 32, c.fullscreen));
    // Comparing the whole log means that an extra, missing or reordered call fails the row.
    EXPECT_EQ(fakeos::calls(), c.calls);
    EXPECT_TRUE(demoRunning);
    EXPECT_TRUE(fakeos::contextCurrent());
    EXPECT_EQ(displayState.fullscreen, c.fullscreen);
  }
}

TEST_F(DisplayTest, EachFailureReportsAndTearsDownWhatExists) {
  struct Case {
    os::Op fault;
    bool fullscreen;
    const char* message;
    int cursorAfter;  // a failure before the hide still shows the cursor once
  };
  // In full screen the hide takes the cursor counter from 0 to -1 and the teardown's show brings
  // it back to 0. Failures in registration or the mode change come before the hide, so the show
  // alone leaves 1. CreateWindow expects 0, which means the hide has run by the time that failure
  // is acted on. Windowed rows leave the counter alone.
  const Case cases[] = {
      {os::Op::RegisterClass, true, "Could not register kglWindow!\r\n", 1},
      {os::Op::RegisterClass, false, "Could not register kglWindow!\r\n", 0},
      {os::Op::ChangeDisplaySettings, true, "Screen resolution is not supported by your gfx card!\r\n", 1},
      {os::Op::CreateWindow, true, "Could not create kglWindow!\r\n", 0},
      {os::Op::CreateWindow, false, "Could not create kglWindow!\r\n", 0},
      {os::Op::ChoosePixelFormat, true, "Could not initialise kglWindow!\r\n", 0},
      {os::Op::ChoosePixelFormat, false, "Could not initialise kglWindow!\r\n", 0},
      {os::Op::CreateContext, true, "Could not initialise kglWindow!\r\n", 0},
      {os::Op::CreateContext, false, "Could not initialise kglWindow!\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(os::opName(c.fault)) + (c.fullscreen ? " full screen" : " windowed"));
    SetUp();
    // Has to follow SetUp: no row switches its fault off again, so the reset is what keeps one
    // row's failure out of the next.
    os::setFault(c.fault, true);
    EXPECT_EQ(exitStatusOf([&] { openDisplay("Vireolux", 800, 600, 32, c.fullscreen); }), 1);
    EXPECT_EQ(reportMessage(), c.message);
    // Full screen gives the desktop its mode and cursor back, even when the failure came first.
    EXPECT_EQ(fakeos::countCalls("changeDisplaySettings restore flags=0"), c.fullscreen ? 1 : 0);
    EXPECT_EQ(fakeos::countCalls("showCursor 1"), c.fullscreen ? 1 : 0);
    EXPECT_EQ(fakeos::cursorCount(), c.cursorAfter);
    EXPECT_FALSE(fakeos::displaySwitched());
    EXPECT_FALSE(fakeos::windowAlive());
    EXPECT_FALSE(fakeos::contextCurrent());
  }
}

TEST_F(DisplayTest, ModeTheScreenDoesNotHaveIsRefused) {
  // Here the refusal comes from the requested mode itself, 800x600x16 against an offered
  // 1280x1024x32, and not from a fault that was switched on.
  fakeos::setAvailableMode(1280, 1024, 32);
  EXPECT_EQ(exitStatusOf([] { openDisplay("Vireolux", 800, 600, 16, true); }), 1);
  EXPECT_EQ(reportMessage(), "Screen resolution is not supported by your gfx card!\r\n");
}

TEST_F(DisplayTest, WindowProcedureHandlesEscapeKeysAndSystemCommands) {
  openDisplay("Vireolux", 800, 600, 32, false);
  // Opening the window can already have used the default procedure, so the checks below compare
  // with this count and not with zero.
  const int before = fakeos::countCalls("defWindowProc");

  EXPECT_EQ(windowProc(1, os::WM_KEYDOWN, 'A', 0), 0);
  EXPECT_EQ(windowProc(1, os::WM_SYSCOMMAND, os::SC_SCREENSAVE, 0), 0);
  EXPECT_EQ(windowProc(1, os::WM_SYSCOMMAND, os::SC_MONITORPOWER, 0), 0);
  EXPECT_EQ(windowProc(1, os::WM_PAINT, 0, 0), 0);
  EXPECT_EQ(fakeos::countCalls("defWindowProc"), before);  // none of these reach the default
  EXPECT_TRUE(demoRunning);

  // Escape ends the run by clearing demoRunning and posting the quit message, but the window stays
  // until the teardown.
  windowProc(1, os::WM_KEYDOWN, os::VK_ESCAPE, 0);
  EXPECT_FALSE(demoRunning);
  EXPECT_TRUE(fakeos::windowAlive());
  EXPECT_EQ(fakeos::countCalls("postQuitMessage 0"), 1);

  windowProc(1, os::WM_KEYUP, os::VK_ESCAPE, 0);
  EXPECT_EQ(fakeos::countCalls("defWindowProc"), before + 1);
}

TEST_F(DisplayTest, CloseDisplayReleasesInOrderAndIsHarmlessAfterTheWindowWasClosed) {
  openDisplay("Vireolux", 800, 600, 32, true);
  windowProc(1, os::WM_SYSCOMMAND, os::SC_CLOSE, 0);  // the close box
  EXPECT_FALSE(fakeos::windowAlive());
  EXPECT_FALSE(demoRunning);

  // Marks the end of the log so far, so that the slice below holds just the calls closeDisplay
  // makes.
  const size_t start = fakeos::calls().size();
  closeDisplay();
  const std::vector<std::string> teardown(fakeos::calls().begin() + static_cast<long>(start),
                                          fakeos::calls().end());
  // The window is already gone, yet all four calls are still made from the stored handles. The
  // context is unbound before it is deleted, and the device context is released before the window
  // is destroyed.
  EXPECT_EQ(teardown, (std::vector<std::string>{"makeCurrent dc=1 context=0", "deleteContext 1",
                                                "releaseDC 1 1", "destroyWindow 1"}));
  // Only a fatal stop gives the display mode and the cursor back.
  EXPECT_TRUE(fakeos::displaySwitched());
  EXPECT_EQ(fakeos::cursorCount(), -1);
}

}  // namespace
