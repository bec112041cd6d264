/*
 * Runs the timeline loop against a scripted clock, message queue and display, and checks which
 * callbacks run, when, and on which side of the buffer swap. The fixture fills the global tables
 * with recording callbacks; each test scripts its input, calls runTimeline and reads the log.
 * Tables, log and start tick are globals, so SetUp rebuilds them before every test.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "display.h"
#include "os_fake.h"
#include "stop_signal.h"
#include "timeline.h"

namespace {

// What the callbacks saw: "<kind>@<elapsedMs> swaps=<swaps so far>".
std::vector<std::string> seen;

// The swap count shows the order within a frame: draw and post carry the same time, but post sees
// one swap more, so the swap lies between them.
void note(const char* kind) {
  seen.push_back(std::string(kind) + "@" + std::to_string(elapsedMs) +
                 " swaps=" + std::to_string(fakeos::countCalls("swapBuffers")));
}
void setupScene() { note("setup"); }
void drawScene() { note("draw"); }
void postSwapScene() { note("post"); }

const os::Message kEscape{1, os::WM_KEYDOWN, os::VK_ESCAPE, 0};
const os::Message kOtherKey{1, os::WM_KEYDOWN, 'A', 0};

class TimelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeos::reset();
    displayState = DisplayState{};
    demoRunning = false;
    openDisplay("Vireolux", 800, 600, 32, false);
    clearTimeline();
    for (int i = 0; i < kTimelineLength; ++i) {
      setupTable[i] = setupScene;
      drawTable[i] = drawScene;
      postSwapTable[i] = postSwapScene;
    }
    seen.clear();
    startTick = 1000;
  }
  void TearDown() override { clearTimeline(); }
};

TEST_F(TimelineTest, CallsOnlyTheFramesOwnMillisecondsInOrderAndEndsAtTheLastFrame) {
  // With startTick at 1000, tick 176900 gives 175900, the last frame; the tick after it would add
  // entries if the loop ran on.
  fakeos::setTicks({1000, 1005, 1017, 176900, 999999});
  runTimeline();
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "setup@0 swaps=0", "draw@0 swaps=0", "post@0 swaps=1",
                      "setup@5 swaps=1", "draw@5 swaps=1", "post@5 swaps=2",
                      "setup@17 swaps=2", "draw@17 swaps=2", "post@17 swaps=3",
                      "setup@175900 swaps=3", "draw@175900 swaps=3", "post@175900 swaps=4"}));
}

TEST_F(TimelineTest, HandlesOneMessagePerFrameAndEscapeStillFinishesItsFrame) {
  fakeos::queueMessage(kOtherKey);
  fakeos::queueMessage(kOtherKey);
  fakeos::queueMessage(kEscape);
  fakeos::queueMessage(kOtherKey);
  fakeos::setTicks({1000, 1010, 1020, 1030});
  runTimeline();
  // Frames 0 and 10 each took one key; frame 20 took Escape and still ran completely.
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_EQ(seen.back(), "post@20 swaps=3");
  EXPECT_FALSE(demoRunning);
  EXPECT_EQ(fakeos::countCalls("dispatchMessage"), 3);
  EXPECT_TRUE(fakeos::windowAlive());  // Escape does not destroy the window
  EXPECT_EQ(fakeos::queuedMessages(), 2u);  // the last key and the quit message are left
}

TEST_F(TimelineTest, QuitMessageDoesNotEndTheLoop) {
  os::postQuitMessage(0);
  fakeos::setTicks({1000, 1001, 176900});
  runTimeline();
  EXPECT_EQ(seen.size(), 9u);
  // Here the show ends by time, which leaves the flag set; Escape and closing the window clear it.
  EXPECT_TRUE(demoRunning);
}

TEST_F(TimelineTest, FramePastTheTablesCallsNothingAndEndsTheShow) {
  // The second frame is at 180000, beyond the tables: it adds no entries to the first frame's
  // three but still swaps, hence two swaps.
  fakeos::setTicks({1000, 1000 + 180000});
  runTimeline();
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(elapsedMs, 180000);
  EXPECT_EQ(fakeos::countCalls("swapBuffers"), 2);
}

TEST_F(TimelineTest, ElapsedTimeWrapsWithTheTickCounter) {
  // Unsigned subtraction wraps modulo 2^32: 0x10 - 0xFFFFFFF0 = 0x20, so the first frame is at 32
  // ms; the second, at 175932, ends the show.
  startTick = 0xFFFFFFF0u;
  fakeos::setTicks({0x10, 0x10 + 175900});
  runTimeline();
  EXPECT_EQ(seen.front(), "setup@32 swaps=0");
}

TEST_F(TimelineTest, ClosingTheWindowEndsTheLoopAfterItsFrame) {
  fakeos::queueMessage({1, os::WM_SYSCOMMAND, os::SC_CLOSE, 0});
  fakeos::setTicks({1000, 1010});
  runTimeline();
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_FALSE(demoRunning);
  EXPECT_FALSE(fakeos::windowAlive());
}

// Ctrl+C or kill during a frame: the frame is finished, like after Escape, and then the loop ends.
TEST_F(TimelineTest, StopSignalEndsTheShowAfterTheFrameItCameIn) {
  resetStopSignals();
  catchStopSignals();
  // raise returns only after the handler has run, so the signal is already recorded when this
  // frame's swap and post callback follow.
  drawTable[10] = [] {
    drawScene();
    raise(SIGTERM);
  };
  // If the signal were missed, tick 1020 would add entries and the last tick would still end the
  // loop.
  fakeos::setTicks({1000, 1010, 1020, 1000 + 175900});
  runTimeline();
  resetStopSignals();
  EXPECT_EQ(seen, (std::vector<std::string>{"setup@0 swaps=0", "draw@0 swaps=0", "post@0 swaps=1",
                                            "setup@10 swaps=1", "draw@10 swaps=1", "post@10 swaps=2"}));
  EXPECT_TRUE(demoRunning);
  EXPECT_TRUE(fakeos::windowAlive());  // closing the display is the shutdown's business
}

}  // namespace
