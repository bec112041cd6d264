// The message model every system shares (os_core.cpp), driven through the recording fake system:
// these are the rules the SDL and headless programs run under too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faults.h"
#include "os.h"
#include "os_fake.h"

namespace {

struct Seen {
  os::WindowHandle window;
  uint32_t message;
};
// Shared by recordingProc and the tests, because a window procedure has no argument that could
// carry the log. Several tests clear it after opening a window to drop the WM_CREATE entry.
std::vector<Seen> seen;

// Answers a key-down with 7, which tells a delivered message from the 0 returned when nothing was
// reached. Other messages go on to defWindowProc, whose default handling the close test depends
// on.
os::LResult recordingProc(os::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Logged before the message is passed on, so messages sent from inside the default handling
  // appear after the one that caused them.
  seen.push_back({window, message});
  if (message == os::WM_KEYDOWN) return 7;
  return os::defWindowProc(window, message, wParam, lParam);
}

class OsCoreTest : public ::testing::Test {
 protected:
  // A second registration of the same name is refused, so the reset must come first. If the ASSERT
  // fails here, the test body is not run.
  void SetUp() override {
    fakeos::reset();
    seen.clear();
    ASSERT_TRUE(os::registerClass({0, recordingProc, "model"}));
  }
  static os::WindowHandle open() { return os::createWindow(0, "model", "t", os::WS_POPUP, 0, 0, 64, 48); }
};

TEST_F(OsCoreTest, ProceduresRunInsideTheCallsAndWindowNumbersAreNeverReused) {
  const os::WindowHandle first = open();
  ASSERT_EQ(first, 1u);
  // The procedure has already run when createWindow returns; no message loop was needed to deliver
  // WM_CREATE.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, os::WM_CREATE);
  EXPECT_EQ(os::getDC(first), first);

  EXPECT_EQ(os::sendMessage(first, os::WM_KEYDOWN, os::VK_ESCAPE, 0), 7);
  EXPECT_TRUE(os::destroyWindow(first));
  EXPECT_EQ(seen.back().message, os::WM_DESTROY);
  EXPECT_FALSE(fakeos::windowAlive());

  // A closed window is gone for good: nothing reaches its procedure, its number stays unused.
  const size_t before = seen.size();
  // The same message returned 7 while the window lived.
  EXPECT_EQ(os::sendMessage(first, os::WM_KEYDOWN, 0, 0), 0);
  EXPECT_FALSE(os::destroyWindow(first));
  EXPECT_EQ(os::getDC(first), 0u);
  EXPECT_EQ(os::releaseDC(first, first), 0);
  EXPECT_EQ(seen.size(), before);
  // Numbers count upwards and do not fill the gap, so an old handle to window 1 cannot reach a
  // newer window.
  EXPECT_EQ(open(), 2u);
}

TEST_F(OsCoreTest, CreationFailsWithoutAClassASizeOrWhenSwitchedOff) {
  EXPECT_FALSE(os::registerClass({0, recordingProc, "model"}));  // registered once only
  EXPECT_FALSE(os::registerClass({0, nullptr, "other"}));
  EXPECT_EQ(os::createWindow(0, "unknown", "t", os::WS_POPUP, 0, 0, 64, 48), 0u);
  // A width of 0 is enough for a refusal even though the height of 48 is usable.
  EXPECT_EQ(os::createWindow(0, "model", "t", os::WS_POPUP, 0, 0, 0, 48), 0u);
  os::setFault(os::Op::CreateWindow, true);
  EXPECT_EQ(open(), 0u);
  EXPECT_TRUE(seen.empty());  // no WM_CREATE for a window that never came
  os::setFault(os::Op::CreateWindow, false);
  // The three refused calls above used up no number: the first window that succeeds is still 1.
  EXPECT_EQ(open(), 1u);
}

TEST_F(OsCoreTest, DispatchReachesOnlyALiveWindowAndNeverForQuit) {
  const os::WindowHandle window = open();
  seen.clear();
  const os::Message cases[] = {
      {0, os::WM_KEYDOWN, 0, 0},       // no window
      {9, os::WM_KEYDOWN, 0, 0},       // a number never handed out
      {window, os::WM_QUIT, 0, 0},     // the quit message is for the loop, not a window
  };
  for (const os::Message& m : cases) EXPECT_EQ(os::dispatchMessage(&m), 0);
  EXPECT_EQ(os::dispatchMessage(nullptr), 0);
  EXPECT_TRUE(seen.empty());
  // The counterpart to the zeros above: a key-down for the live window gets through and brings
  // back 7.
  const os::Message key{window, os::WM_KEYDOWN, os::VK_ESCAPE, 0};
  EXPECT_EQ(os::dispatchMessage(&key), 7);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].window, window);
}

TEST_F(OsCoreTest, PostedQuitComesBeforeSystemMessagesAndAnEmptyQueueQuits) {
  const os::WindowHandle window = open();
  // The key-down is queued before the quit is posted, yet the quit comes out first.
  fakeos::queueMessage({window, os::WM_KEYDOWN, 'A', 0});
  os::postQuitMessage(3);
  os::Message m{};
  ASSERT_TRUE(os::peekMessage(&m, false));
  EXPECT_EQ(m.message, os::WM_QUIT);
  EXPECT_EQ(fakeos::queuedMessages(), 2u);  // only looked at
  // False is how getMessage reports the quit, but it still fills in the message: wParam holds the
  // 3 given to postQuitMessage.
  EXPECT_FALSE(os::getMessage(&m));
  EXPECT_EQ(m.wParam, 3u);
  // Taking the quit removed it, so the key-down that was waiting behind it can still be read.
  EXPECT_TRUE(os::getMessage(&m));
  EXPECT_EQ(m.message, os::WM_KEYDOWN);
  EXPECT_TRUE(os::translateMessage(&m));
  EXPECT_FALSE(os::getMessage(&m));  // nothing left, and the fake never blocks
  EXPECT_EQ(m.message, os::WM_QUIT);
  // The quit that getMessage produced for the empty queue was not left in it, so a peek finds
  // nothing.
  EXPECT_FALSE(os::peekMessage(&m, true));
}

TEST_F(OsCoreTest, TheCloseCommandBecomesCloseThenDestroy) {
  const os::WindowHandle window = open();
  seen.clear();
  // The default handling sends each next message directly, so the whole chain is in the log when
  // this call returns.
  os::sendMessage(window, os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].message, os::WM_SYSCOMMAND);
  EXPECT_EQ(seen[1].message, os::WM_CLOSE);
  EXPECT_EQ(seen[2].message, os::WM_DESTROY);
  EXPECT_FALSE(fakeos::windowAlive());
}

TEST_F(OsCoreTest, ContextsAreNumberedAndGoOnce) {
  const os::DeviceContext dc = os::getDC(open());
  os::PixelFormatDescriptor d{};
  d.flags = os::PFD_DRAW_TO_WINDOW | os::PFD_SUPPORT_OPENGL;
  EXPECT_EQ(os::choosePixelFormat(dc, &d), 1);
  EXPECT_EQ(os::choosePixelFormat(0, &d), 0);
  d.flags = os::PFD_DRAW_TO_WINDOW;  // no OpenGL: nothing fits
  EXPECT_EQ(os::choosePixelFormat(dc, &d), 0);

  // Both contexts belong to one device context and are numbered in the order of creation.
  const os::GLContext a = os::createContext(dc), b = os::createContext(dc);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_TRUE(os::makeCurrent(dc, a));
  EXPECT_TRUE(fakeos::contextCurrent());
  // Deleting the current context also unbinds it, without a makeCurrent(0, 0) beforehand. Its
  // number is then refused for deletion and binding alike, although context 2 still exists.
  EXPECT_TRUE(os::deleteContext(a));
  EXPECT_FALSE(fakeos::contextCurrent());
  EXPECT_FALSE(os::deleteContext(a));
  EXPECT_FALSE(os::makeCurrent(dc, a));
  EXPECT_EQ(os::createContext(0), 0u);
  // The device context is valid here, so the 0 below can come just from the fault.
  os::setFault(os::Op::CreateContext, true);
  EXPECT_EQ(os::createContext(dc), 0u);
}

TEST_F(OsCoreTest, TitlesReachOnlyLiveWindows) {
  const os::WindowHandle window = os::createWindow(
      0, "model", "t", os::WS_CAPTION | os::WS_SYSMENU | os::WS_THICKFRAME | os::WS_VISIBLE, 0, 0, 64, 48);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(os::setWindowText(window, "0:01.250 title paused"));
  // A null title is accepted as long as the window lives; what decides the result here is the
  // handle.
  EXPECT_TRUE(os::setWindowText(window, nullptr));
  EXPECT_TRUE(fakeos::called("setWindowText 1 0:01.250 title paused"));
  EXPECT_FALSE(os::setWindowText(0, "x"));
  os::destroyWindow(window);
  EXPECT_FALSE(os::setWindowText(window, "x"));
}

TEST_F(OsCoreTest, CursorCounterShowsFromZeroUp) {
  // The counter starts at 0 and each call returns its new value. After two hides a single show
  // gives -1, which is still below zero and so still hidden.
  EXPECT_EQ(os::showCursor(false), -1);
  EXPECT_EQ(os::showCursor(false), -2);
  EXPECT_EQ(os::showCursor(true), -1);
  EXPECT_EQ(fakeos::cursorCount(), -1);
}

// The hook captures nothing and reports through these globals. The starting value 99 is neither
// the window's number nor the 0 of the failed swap, so both checks prove that the hook wrote it.
os::WindowHandle hookWindow = 99;
int hookCalls = 0;
uint32_t fixedTick() { return 1234; }

TEST_F(OsCoreTest, HooksSeeEverySwapAndReplaceTheClock) {
  // Globals keep their values when the test is repeated in one process, so the count starts afresh
  // here.
  hookCalls = 0;
  os::setFrameHook([](os::WindowHandle window, int, int) {
    hookWindow = window;
    ++hookCalls;
  });
  const os::WindowHandle window = open();
  EXPECT_TRUE(os::swapBuffers(window));
  EXPECT_EQ(hookWindow, window);
  EXPECT_FALSE(os::swapBuffers(0));  // no window: nothing shown, but the hook still sees the call
  EXPECT_EQ(hookWindow, 0u);
  EXPECT_EQ(hookCalls, 2);
  os::setFrameHook(nullptr);
  os::swapBuffers(window);
  EXPECT_EQ(hookCalls, 2);

  // The replacement clock does not use up the scripted ticks: 5 is read, then 1234 from fixedTick,
  // and once the source is removed the next value is 6.
  fakeos::setTicks({5, 6});
  EXPECT_EQ(os::tickCount(), 5u);
  os::setTickSource(fixedTick);
  EXPECT_EQ(os::tickCount(), 1234u);
  os::setTickSource(nullptr);
  EXPECT_EQ(os::tickCount(), 6u);
}

}  // namespace
